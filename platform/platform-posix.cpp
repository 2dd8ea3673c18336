#include "platform/platform.hpp"

#include <system_error>

namespace zeq::platform {

std::filesystem::path executable_path() {
  std::error_code ec;
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

std::string_view native_line_ending() {
  return "\n";
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void init_console() {}

}  // namespace zeq::platform
