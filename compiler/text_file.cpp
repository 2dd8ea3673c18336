/*
 * Reads files as bytes or as strict UTF-8 text with LF line endings, converts paths to and from
 * UTF-8, and writes text with the native line ending through a temporary file renamed over the
 * target. Read errors name the caller's label; write errors name the path.
 */
#include "compiler/text_file.hpp"

#include "compiler/utf8.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace zeq {

namespace fs = std::filesystem;

std::string path_text(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  // u8string holds char8_t, so its bytes are copied into a plain string.
  return std::string(u8.begin(), u8.end());
}

fs::path path_from_utf8(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string read_file_bytes(const fs::path& path, std::string_view shown) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // The size is only a capacity hint; if it cannot be read the copy still proceeds.
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Reading to the end sets eof along with fail, so only a stream that failed to open or broke
  // mid-read throws.
  if (!in && !in.eof()) {
    throw std::runtime_error(std::string(shown) + ": 파일을 읽을 수 없습니다 (" + std::strerror(errno) + ")");
  }
  return bytes;
}

std::string read_text_file(const fs::path& path, std::string_view shown) {
  std::string bytes = read_file_bytes(path, shown);
  if (const auto bad = invalid_utf8_at(bytes); bad != std::string::npos) {
    throw std::runtime_error(std::string(shown) + ": UTF-8이 아닌 바이트가 있습니다 (바이트 위치 " +
                             std::to_string(bad) + ")");
  }
  // Text without any carriage return is returned as is, skipping the normalizing copy.
  if (bytes.find('\r') == std::string::npos) return bytes;
  return normalize_newlines(bytes);
}

std::string to_native_line_endings(std::string_view text) {
  const std::string_view eol = platform::native_line_ending();
  if (eol == "\n") return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n')
      out += eol;
    else
      out.push_back(c);
  }
  return out;
}

namespace {

[[noreturn]] void fail_write(const fs::path& path, const std::string& why) {
  throw std::runtime_error(path_text(path) + ": 쓸 수 없습니다 (" + why + ")");
}

}  // namespace

void write_text_file(const fs::path& path, std::string_view text) {
  const std::string bytes = to_native_line_endings(text);
  std::random_device rd;
  fs::path tmp = path;
  // The suffix is a random number below one million, and the file sits beside the target so the
  // rename stays within one folder.
  tmp += ".tmp-" + std::to_string(rd() % 1000000);

  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) fail_write(path, std::strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check makes buffered write errors show here rather than at close.
    out.flush();
    if (!out) {
      const std::string why = std::strerror(errno);
      out.close();
      std::error_code ignored;
      fs::remove(tmp, ignored);
      fail_write(path, why);
    }
  }
  std::error_code ec;
  // The temporary file replaces the target only after a complete write; if the rename fails it is
  // removed and the error names the real path.
  fs::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    fail_write(path, ec.message());
  }
}

}  // namespace zeq
