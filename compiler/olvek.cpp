/*
 * Reads a YAML document into a Value. yaml-cpp parses the text, and a Converter then walks the
 * node tree depth-first into arrays, objects and scalars. Plain scalars are resolved to null,
 * booleans, integers or floats by resolve_plain, and quoted or block scalars stay strings.
 * Conversion counts every node it visits and tracks depth, and it stops past either cap. Every
 * failure becomes a YamlError, with a line and column where yaml-cpp gives one.
 */
#include "compiler/olvek.hpp"

#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zeq::olvek {

namespace {

// Guards against hostile documents: deep nesting and alias fan-out ("billion laughs").
constexpr int MAX_DEPTH = 256;
// The count covers each visit, so a node reached through many aliases is counted once per
// reference. That is how alias fan-out hits the cap even when the parsed document is small.
constexpr std::size_t MAX_NODES = 2'000'000;

std::string where(const YAML::Mark& mark) {
  if (mark.is_null()) return "";
  // yaml-cpp marks are zero-based; the message shows them one-based.
  return " (줄 " + std::to_string(mark.line + 1) + ", 열 " + std::to_string(mark.column + 1) + ")";
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool all_of(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}

// Integer in `digits` (no sign) in `base`; a value beyond 64 bits becomes a float.
Value integer(std::string_view digits, int base, bool negative) {
  std::uint64_t u = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), u, base);
  if (res.ec == std::errc()) {
    if (!negative) {
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(u);
      return u;
    }
    // A negative magnitude can reach 2^63. 0 - u wraps in unsigned arithmetic and the cast gives
    // the negative value, so u = 2^63 gives INT64_MIN. Larger magnitudes, and digits beyond 64
    // bits, fall through to the double below.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
      return u == 0 ? std::int64_t{0} : static_cast<std::int64_t>(0 - u);
  }
  double d = 0;
  // (c | 0x20) lowercases a hex letter, so 'F' and 'f' both give 15.
  for (char c : digits) d = d * base + (is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  return negative ? -d : d;
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_core_float(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

Value resolve_plain(const std::string& s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return nullptr;
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;

  std::string_view body = s;
  // The sign is stripped for the decimal check only, so "+12" gives 12 and "012" gives decimal 12.
  // The 0o and 0x forms are checked on the unsigned text, so a signed "-0x1F" stays a string.
  const bool negative = body.front() == '-';
  if (body.front() == '-' || body.front() == '+') body.remove_prefix(1);
  if (all_of(body, is_digit)) return integer(body, 10, negative);
  if (s.size() > 2 && s[0] == '0' && s[1] == 'o' &&
      all_of(std::string_view(s).substr(2), [](char c) { return c >= '0' && c <= '7'; }))
    return integer(std::string_view(s).substr(2), 8, false);
  if (s.size() > 2 && s[0] == '0' && s[1] == 'x' && all_of(std::string_view(s).substr(2), [](char c) {
        return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
      }))
    return integer(std::string_view(s).substr(2), 16, false);

  if (body == ".inf" || body == ".Inf" || body == ".INF")
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // Unlike .inf, .nan is tested on the whole text, so a signed ".nan" is not a float and stays a
  // string.
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  if (is_core_float(s)) {
    // from_chars takes neither a leading '+' nor a bare leading '.' after the sign well
    // everywhere; strtod-compatible text is built first.
    std::string t(s.front() == '+' ? s.substr(1) : s);
    double d = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), d);
    // When from_chars reports out of range, as for "1e400", strtod gives the HUGE_VAL-based result
    // instead.
    if (res.ec == std::errc::result_out_of_range) d = std::strtod(t.c_str(), nullptr);
    return d;
  }
  return s;
}

struct Converter {
  std::size_t nodes = 0;

  Value scalar(const YAML::Node& n) {
    const std::string& tag = n.Tag();
    const std::string& s = n.Scalar();
    // "!" marks quoted and block scalars; "?" (or nothing) a plain one.
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return s;
    return resolve_plain(s);
  }

  std::string key_text(const YAML::Node& key) {
    if (key.IsScalar()) return key.Scalar();
    // A null key becomes the text "null", because object keys must be strings.
    if (key.IsNull()) return "null";
    throw YamlError("YAML: 맵의 키가 스칼라가 아닙니다" + where(key.Mark()));
  }

  Value convert(const YAML::Node& n, int depth) {
    if (++nodes > MAX_NODES) throw YamlError("YAML: 문서가 너무 큽니다 (노드 수 초과)");
    if (depth > MAX_DEPTH) throw YamlError("YAML: 중첩이 너무 깊습니다" + where(n.Mark()));
    switch (n.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null:
        return nullptr;
      case YAML::NodeType::Scalar:
        return scalar(n);
      case YAML::NodeType::Sequence: {
        Value list = Value::array();
        for (const auto& item : n) list.push_back(convert(item, depth + 1));
        return list;
      }
      case YAML::NodeType::Map: {
        Value map = Value::object();
        // Assigning through [] keeps a repeated key at its first position and overwrites its value
        // with the later one.
        for (const auto& kv : n) map[key_text(kv.first)] = convert(kv.second, depth + 1);
        return map;
      }
    }
    return nullptr;
  }
};

}  // namespace

Value load_yaml(std::string_view text) {
  YAML::Node root;
  try {
    // The text is copied into a std::string because yaml-cpp's Load takes one.
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    throw YamlError("YAML 문법 오류" + where(e.mark) + ": " + e.msg);
  }
  Converter c;
  return c.convert(root, 0);
}

}  // namespace zeq::olvek
