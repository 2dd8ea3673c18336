// One data file replaced by the input, then the whole compile for every platform: a
// compile result or a std::runtime_error naming the file, nothing else. The first byte
// picks the file.
#include "compiler/compile.hpp"

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const FILES[] = {"config/roles.json", "config/rules.yaml", "config/settings-atoms.yaml",
                             "40_Skills/registry.yaml"};

const fs::path& root() {
  static const fs::path dir = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("zeq-fuzz-data-" + std::to_string(getpid()));
    fs::create_directories(d);
    fs::copy(ZEQ_FUZZ_DATA, d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path file = root() / FILES[data[0] % 4];
  const std::string original = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  for (const char* platform : {"game", "web", "app"}) {
    try {
      (void)zeq::compiler::compile_env({platform, true, false, true, false}, "fuzz", root());
    } catch (const std::runtime_error&) {
    }
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << original;
  return 0;
}
