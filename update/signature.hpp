#pragma once
// Release signatures: minisign's format (Ed25519 over the file's BLAKE2b-512 digest,
// plus a signature over the trusted comment), verified with libsodium.
#include <filesystem>
#include <string>
#include <string_view>

namespace zeq::update {

// Checks `file` against the text of its `.minisig` signature and the base64 public key
// (the second line of a minisign.pub file). Returns the trusted comment. Throws
// std::runtime_error with a Korean description when the key or the signature is
// malformed, comes from another key, or does not match the file or the comment.
std::string verify_signature(const std::filesystem::path& file, std::string_view signature_text,
                             std::string_view public_key);

// The value of "version=..." among the blank-separated words of a trusted comment,
// or empty text when there is none. "timestamp:1 version=0.3.0" -> "0.3.0".
std::string signed_version(std::string_view trusted_comment);

}  // namespace zeq::update
