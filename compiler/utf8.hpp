#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zeq {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);

// Byte offset of the first invalid sequence, or npos when `s` is valid.
std::size_t invalid_utf8_at(std::string_view s);

// Decodes leniently: every maximal ill-formed subsequence becomes one U+FFFD.
std::string decode_utf8_lossy(std::string_view s);

// CR LF and lone CR become LF.
std::string normalize_newlines(std::string_view s);

// Number of code points in valid UTF-8.
std::size_t code_points(std::string_view s);

}  // namespace zeq
