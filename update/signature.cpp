/*
 * Checks a minisign hashed signature with libsodium. The public key, bare or as a whole key file,
 * yields a key id and an Ed25519 key. The signature text yields a file signature and a global
 * signature, and the file's BLAKE2b digest is read in 64 KiB blocks. verify_signature checks
 * format, algorithm, key id, the file signature and then the signature over signature plus trusted
 * comment, and returns the comment; signed_version pulls the `version=` word out of it.
 */
#include "update/signature.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zeq::update {

namespace {

constexpr std::size_t KEY_ID_BYTES = 8;

struct PublicKey {
  std::array<unsigned char, KEY_ID_BYTES> id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<std::vector<unsigned char>> base64(std::string_view text) {
  text = trim(text);
  // The input length is enough room, since decoding always shrinks. No characters are ignored, so
  // whitespace inside the text makes decoding fail.
  std::vector<unsigned char> out(text.size());
  std::size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

PublicKey parse_public_key(std::string_view text) {
  // Also accepts a whole minisign.pub file: the key is its last line.
  text = trim(text);
  // Only the last line is decoded, so a key file's leading comment line is skipped.
  if (const auto nl = text.rfind('\n'); nl != std::string_view::npos) text.remove_prefix(nl + 1);
  // "Ed" + key id + Ed25519 public key.
  const auto raw = base64(text);
  // 42 bytes: the two-letter algorithm tag, the 8-byte key id and the 32-byte key.
  if (!raw || raw->size() != 2 + KEY_ID_BYTES + crypto_sign_PUBLICKEYBYTES || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    throw std::runtime_error("빌드에 들어 있는 서명 공개키의 형식이 잘못됨");
  PublicKey pk;
  std::copy_n(raw->begin() + 2, KEY_ID_BYTES, pk.id.begin());
  std::copy_n(raw->begin() + 2 + KEY_ID_BYTES, crypto_sign_PUBLICKEYBYTES, pk.key.begin());
  return pk;
}

// Splits on LF and strips one trailing CR per line. "a\r\nb\n" gives {"a", "b"}, since a final
// newline adds no empty line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// Unkeyed BLAKE2b with the largest output, 64 bytes, which is the digest a hashed minisign
// signature signs.
std::array<unsigned char, crypto_generichash_BYTES_MAX> file_digest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("받은 릴리스 파일을 읽을 수 없음");
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buf(1 << 16);
  // The last, short read still counts through gcount. Reaching end of file sets failbit, so only
  // badbit counts as a read error.
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const auto n = in.gcount();
    if (n > 0) crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buf.data()), static_cast<unsigned long long>(n));
  }
  if (in.bad()) throw std::runtime_error("받은 릴리스 파일을 읽을 수 없음");
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest;
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace

std::string verify_signature(const std::filesystem::path& file, std::string_view signature_text,
                             std::string_view public_key) {
  if (sodium_init() < 0) throw std::runtime_error("서명 확인 준비 실패 (libsodium)");
  const PublicKey pk = parse_public_key(public_key);

  const auto l = lines(signature_text);
  constexpr std::string_view TRUSTED = "trusted comment: ";
  // At least four lines: untrusted comment, signature, trusted comment, global signature. Any
  // further lines are ignored.
  if (l.size() < 4 || !l[0].starts_with("untrusted comment:") || !l[2].starts_with(TRUSTED))
    throw std::runtime_error("릴리스 서명 파일의 형식이 잘못됨");
  const auto sig = base64(l[1]);
  const auto global_sig = base64(l[3]);
  // The signature line decodes to 74 bytes (2-byte tag, 8-byte key id, 64-byte signature); the
  // global signature is a bare 64 bytes.
  if (!sig || sig->size() != 2 + KEY_ID_BYTES + crypto_sign_BYTES || !global_sig ||
      global_sig->size() != crypto_sign_BYTES)
    throw std::runtime_error("릴리스 서명 파일의 형식이 잘못됨");
  // "ED" signs the file's digest; the legacy "Ed" signs the whole file, which would have
  // to be read into memory, so releases are signed the newer way.
  if ((*sig)[0] != 'E' || (*sig)[1] != 'D')
    throw std::runtime_error("지원하지 않는 서명 방식 (minisign의 해시 서명만 받음)");
  // The key id is compared before any cryptography, so a release signed with another key gets its
  // own description.
  if (!std::equal(pk.id.begin(), pk.id.end(), sig->begin() + 2))
    throw std::runtime_error("릴리스가 이 프로그램의 키가 아닌 다른 키로 서명됨");

  const unsigned char* signature = sig->data() + 2 + KEY_ID_BYTES;
  const auto digest = file_digest(file);
  if (crypto_sign_verify_detached(signature, digest.data(), digest.size(), pk.key.data()) != 0)
    throw std::runtime_error("릴리스 서명이 맞지 않음 (받은 파일이 변조되었거나 손상됨)");

  const std::string_view comment = l[2].substr(TRUSTED.size());
  // The global signature covers the 64 file-signature bytes followed by the comment without its
  // "trusted comment: " prefix. Changing the comment or pairing it with another file's signature
  // both fail here.
  std::vector<unsigned char> signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global_sig->data(), signed_comment.data(), signed_comment.size(), pk.key.data()) != 0)
    throw std::runtime_error("릴리스 서명의 설명(trusted comment)이 변조됨");
  return std::string(comment);
}

// Splits on spaces and tabs, and the first word starting with `version=` wins: "build=7
// version=0.3.0" gives "0.3.0". A comment without one gives an empty string.
std::string signed_version(std::string_view trusted_comment) {
  constexpr std::string_view KEY = "version=";
  while (!trusted_comment.empty()) {
    const auto start = trusted_comment.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    trusted_comment.remove_prefix(start);
    const auto end = trusted_comment.find_first_of(" \t");
    const auto word = trusted_comment.substr(0, end);
    if (word.starts_with(KEY)) return std::string(word.substr(KEY.size()));
    if (end == std::string_view::npos) break;
    trusted_comment.remove_prefix(end);
  }
  return {};
}

}  // namespace zeq::update
