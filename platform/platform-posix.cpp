/*
 * POSIX answers to the platform questions: the executable from /proc/self/exe, "\n" line endings,
 * argv as given, no console set-up, file replacement that refuses links, and function lookup
 * through dlopen.
 */
#include "platform/platform.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zeq::platform {

std::filesystem::path executable_path() {
  std::error_code ec;
  // Resolves the /proc link; where it cannot be resolved the result is an empty path.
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

// The unlink result is ignored, since a missing file is fine; anything still there makes the
// O_EXCL open fail.
bool replace_file_no_follow(const std::filesystem::path& path, std::string_view bytes) {
  ::unlink(path.c_str());
  // O_EXCL with O_NOFOLLOW: a link that reappears after the unlink makes open fail
  // instead of being followed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // EINTR retries the write; a zero-byte write counts as failure so the loop cannot spin
    // forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // A failing close also fails the call, because write errors can surface there.
  return ::close(fd) == 0 && ok;
}

LibraryFunction library_function(const std::filesystem::path& library, const char* name, std::string& error) {
  // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than at first
  // call. The handle is never closed, so the library stays loaded.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    error = why ? why : library.string() + ": cannot be loaded";
    return nullptr;
  }
  void* fn = ::dlsym(handle, name);
  if (!fn) {
    const char* why = ::dlerror();
    error = why ? why : std::string(name) + ": not found";
    return nullptr;
  }
  return reinterpret_cast<LibraryFunction>(fn);
}

}  // namespace zeq::platform
