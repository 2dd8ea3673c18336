#include "platform/platform.hpp"

#ifdef _WIN32
// windows.h must come first.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <system_error>
#include <vector>

namespace zeq::platform {

std::filesystem::path executable_path() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      std::filesystem::path exe(std::wstring(buf.data(), n));
      std::error_code ec;
      auto resolved = std::filesystem::canonical(exe, ec);
      return ec ? exe : resolved;
    }
    buf.resize(buf.size() * 2);
  }
}

std::string_view native_line_ending() {
  return "\r\n";
}

namespace {

std::string to_utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

// argv holds the ANSI code page's rendering; the wide command line keeps Korean intact.
std::vector<std::string> command_line_arguments(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wargv) return args;
  for (int i = 1; i < n; ++i) args.push_back(to_utf8(wargv[i]));
  LocalFree(wargv);
  return args;
}

void init_console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

}  // namespace zeq::platform
#endif
