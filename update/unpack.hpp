#pragma once
// Unpacking the release archive with libzip, every entry kept inside the target folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zeq::update {

// Caps against zip bombs; a release is a few dozen files and some tens of megabytes.
struct UnpackLimits {
  std::uint64_t max_entries = 20000;
  std::uint64_t max_bytes = 2ull << 30;
};

// The entry's path relative to the target folder, with "/" between components: a drive
// ("C:"), leading separators (also "\\server\share"), and empty, ".", ".." and other
// all-dot components are dropped; "\" separates like "/". Empty text when nothing is
// left. Throws std::runtime_error for a component holding ":" (an alternate data
// stream on Windows).
//   "../../x" -> "x"   "/etc/passwd" -> "etc/passwd"   "C:\a\b" -> "a/b"
std::string entry_path(std::string_view name);

// Extracts every entry of `archive` into `dest`, creating folders and replacing files.
// Each file is read into a staging file beside `dest` first and moved into place only
// when the whole entry was read and its checksum matched. Throws std::runtime_error
// with a Korean description for an unreadable archive, an encrypted entry, an
// unsupported compression method, damaged data or a checksum mismatch, a symbolic-link
// entry, and an archive beyond `limits`.
void unpack_zip(const std::filesystem::path& archive, const std::filesystem::path& dest,
                const UnpackLimits& limits = {});

}  // namespace zeq::update
