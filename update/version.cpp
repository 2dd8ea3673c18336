/*
 * Version text is parsed into canonical number strings and compared number by number. Because
 * canonical numbers carry no leading zeros and no "-0", two of them are equal exactly when their
 * texts are equal, and their order follows from sign, length and then text.
 */
#include "update/version.hpp"

#include "zeq/build_config.hpp"

#include <optional>

namespace zeq::update {

namespace {

// A fixed ASCII whitespace set, independent of the current locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// " +007 " -> "7", "-0" -> "0", "1x" -> nothing.
std::optional<VersionNumber> parse_number(std::string_view piece) {
  piece = trim(piece);
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  // A lone sign with no digits gives nothing.
  if (piece.empty()) return std::nullopt;
  for (char c : piece)
    if (c < '0' || c > '9') return std::nullopt;
  while (piece.size() > 1 && piece.front() == '0') piece.remove_prefix(1);
  if (piece == "0") negative = false;
  std::string number(negative ? "-" : "");
  number.append(piece);
  return number;
}

// Compares two canonical numbers: negative, zero or positive like strcmp.
int compare_numbers(const VersionNumber& a, const VersionNumber& b) {
  const bool na = !a.empty() && a.front() == '-';
  const bool nb = !b.empty() && b.front() == '-';
  if (na != nb) return na ? -1 : 1;
  std::string_view da(a), db(b);
  if (na) {
    da.remove_prefix(1);
    db.remove_prefix(1);
  }
  // Without leading zeros a longer digit string is larger: "10" against "9" gives 1 from the
  // lengths. Equal lengths compare as text, and the result is flipped for two negatives, so "-10"
  // is less than "-9".
  int magnitude = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1) : da.compare(db);
  if (magnitude != 0) magnitude = magnitude < 0 ? -1 : 1;
  return na ? -magnitude : magnitude;
}

}  // namespace

VersionSeq _ver_tuple(const Value& v) {
  const VersionSeq none{"0"};
  std::string text;
  if (v.is_string()) text = v.get_ref<const std::string&>();
  else if (v.is_number()) text = text_of(v);
  else return none;

  VersionSeq seq;
  std::string_view rest = trim(text);
  for (;;) {
    const auto dot = rest.find('.');
    auto number = parse_number(rest.substr(0, dot));
    // One bad piece rejects the whole text: in "0..3" the empty middle piece fails, giving {"0"}.
    if (!number) return none;
    seq.push_back(std::move(*number));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return seq;
}

bool version_greater(const VersionSeq& a, const VersionSeq& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int c = compare_numbers(a[i], b[i]);
    if (c != 0) return c > 0;
  }
  // {0,3,0} against {0,3}: all shared numbers are equal and 3 > 2, so "0.3.0" is greater than
  // "0.3".
  return a.size() > b.size();
}

const VersionSeq& program_version() {
  // Parsed once, on the first call.
  static const VersionSeq version = _ver_tuple(Value(build::PROGRAM_VERSION));
  return version;
}

}  // namespace zeq::update
