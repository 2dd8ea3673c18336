// Archive entry names: the sanitised path never leaves the unpack folder.
#include "update/unpack.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// Input is passed as raw bytes with no terminator, so embedded nulls and invalid UTF-8 reach
// entry_path too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path;
  try {
    // A runtime_error is an allowed rejection; any other exception escapes and the fuzzer reports
    // it.
    path = zeq::update::entry_path({reinterpret_cast<const char*>(data), size});
  } catch (const std::runtime_error&) {
    return 0;
  }
  if (path.empty()) return 0;
  // Any of these would make the path start at the root, end on a folder, use another separator or
  // hold an empty part.
  if (path.front() == '/' || path.back() == '/' || path.find('\\') != std::string::npos ||
      path.find(':') != std::string::npos || path.find("//") != std::string::npos)
    std::abort();
  std::size_t start = 0;
  // Walks the slash-separated parts; for "a/../b" the second part ".." has no non-dot character,
  // so the run aborts.
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.find_first_not_of('.') == std::string::npos) std::abort();  // "", ".", "..", "..."
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
