/*
 * Fetches the release manifest over HTTPS and compares its version with the running program's.
 * fetch_latest makes one bounded GET and turns every failure into an empty result.
 * update_available builds on it, and update_report_line calls both, so a report costs two requests
 * and its remote and verdict parts can come from different answers.
 */
#include "update/check.hpp"

#include "compiler/utf8.hpp"
#include "update/version.hpp"

namespace zeq::update {

std::optional<Value> fetch_latest(const ManifestSource& source) {
  try {
    HttpRequest req;
    req.url = source.url;
    req.ca_file = source.ca_file;
    req.user_agent = "ZEQ-env";
    req.connect_limit = source.connect_limit;
    req.stall_limit = source.stall_limit;
    req.max_bytes = MANIFEST_MAX_BYTES;
    const std::string body = http_get_text(req);
    // The JSON reader would skip a byte-order mark silently; a manifest has none.
    if (body.starts_with("\xEF\xBB\xBF") || !valid_utf8(body)) return std::nullopt;
    Value manifest = Value::parse(body, nullptr, false);
    if (!manifest.is_object() || manifest.empty()) return std::nullopt;
    return manifest;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<Value> update_available(const ManifestSource& source) {
  auto manifest = fetch_latest(source);
  if (!manifest) return std::nullopt;
  // A missing version key reaches _ver_tuple as null, which the tests show gives {"0"} and so is
  // never greater.
  if (!version_greater(_ver_tuple(get(*manifest, "version")), program_version())) return std::nullopt;
  return manifest;
}

std::string update_report_line(const ManifestSource& source) {
  const auto first = fetch_latest(source);
  // The remote part is the version as text_of renders it, whatever its JSON type.
  const std::string remote = first ? text_of(get(*first, "version")) : "?";
  const char* verdict = update_available(source) ? "있음" : "없음";
  return std::string("현재 v") + build::PROGRAM_VERSION + " · 원격 " + remote + " · 업데이트 " + verdict;
}

int print_update_report(std::ostream& out) {
  out << update_report_line() << '\n';
  out.flush();
  return 0;
}

}  // namespace zeq::update
