#pragma once
// Files for tests: a fresh temporary folder, and whole files written and read as bytes.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zeq::testing {

namespace fs = std::filesystem;

// A new, empty folder under the system's temporary folder, named `prefix` + a unique tail.
inline fs::path make_temp_dir(std::string_view prefix) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed: " + tmpl);
  return tmpl;
}

// Writes `bytes` to `path`, creating its folder.
inline void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The file's bytes, or nothing when it cannot be opened.
inline std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's bytes; empty when it cannot be opened.
inline std::string file_bytes(const fs::path& path) {
  return read_file(path).value_or(std::string());
}

}  // namespace zeq::testing
