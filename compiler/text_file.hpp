#pragma once
// Whole-file text reading and writing: UTF-8 without a byte-order mark, read with any
// line ending, written with the platform's own.
#include <filesystem>
#include <string>
#include <string_view>

namespace zeq {

// A path as UTF-8 text, for messages and output lines.
std::string path_text(const std::filesystem::path& path);

// The path that UTF-8 text names (also on Windows, where narrow text is not UTF-8).
std::filesystem::path path_from_utf8(std::string_view text);

// The file's bytes; throws std::runtime_error naming `shown` when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path, std::string_view shown);

// The file as text: strict UTF-8 (invalid bytes are an error naming `shown` and the
// offset), CR LF and lone CR turned into LF.
std::string read_text_file(const std::filesystem::path& path, std::string_view shown);

// `text` (built with LF) with the platform's line ending: CR LF on Windows.
std::string to_native_line_endings(std::string_view text);

// Writes `text` (built with LF) with the native line ending. The bytes go to a
// temporary file beside `path` that then replaces it, so a failure never leaves a
// half-written file behind. Throws std::runtime_error naming the path.
void write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace zeq
