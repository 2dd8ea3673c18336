/*
 * Windows answers to the platform questions. The executable path comes from GetModuleFileNameW
 * with a growing buffer, and line endings are "\r\n". Arguments are re-read from the wide command
 * line and converted to UTF-8, and the console code pages are set to UTF-8. Library loading
 * searches beside the DLL, and files are replaced through CreateFileW without following reparse
 * points.
 */
#include "platform/platform.hpp"

#ifdef _WIN32
// windows.h must come first.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace zeq::platform {

std::filesystem::path executable_path() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    // A result equal to the buffer size means the name was cut off, so the buffer doubles and the
    // call repeats (260, then 520, and so on).
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      std::filesystem::path exe(std::wstring(buf.data(), n));
      std::error_code ec;
      auto resolved = std::filesystem::canonical(exe, ec);
      // Unlike the POSIX version, a failed canonical keeps the unresolved module path rather than
      // returning empty.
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
  // With length -1 the count includes the terminating null, so the string holds n - 1 bytes. A
  // failed conversion (n <= 0) gives an empty string.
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
  // Index 0 is the program name and is skipped; LocalFree releases the array that
  // CommandLineToArgvW allocated.
  for (int i = 1; i < n; ++i) args.push_back(to_utf8(wargv[i]));
  LocalFree(wargv);
  return args;
}

void init_console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

LibraryFunction library_function(const std::filesystem::path& library, const char* name, std::string& error) {
  // The altered search path looks for the module's own DLLs (Qt) in its folder first.
  HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    error = to_utf8(library.c_str()) + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  FARPROC fn = GetProcAddress(module, name);
  if (!fn) {
    error = std::string(name) + ": not found (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return reinterpret_cast<LibraryFunction>(fn);
}

bool replace_file_no_follow(const std::filesystem::path& path, std::string_view bytes) {
  // DeleteFileW removes a symbolic link itself, not what it points to.
  DeleteFileW(path.c_str());
  // CREATE_NEW fails if anything reappeared at the path after the delete, and share mode 0 keeps
  // others out while the file is written.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (!bytes.empty()) {
    // Each write is capped at 1 MiB (1u << 20) so the length fits a DWORD; a zero-byte write
    // counts as failure so the loop cannot spin forever.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(written);
  }
  return CloseHandle(h) && ok;
}

}  // namespace zeq::platform
#endif
