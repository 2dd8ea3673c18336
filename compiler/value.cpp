/*
 * Implements the shared helpers over nlohmann ordered_json values: key lookup with a default,
 * truthiness, key-word matching and text output. float_text turns a double into the shortest
 * round-trip decimal laid out like Python's repr, and text_of and the recursive writer both use
 * it. The writer sends strings through append_json_string, keeps key order, and picks compact or
 * indented layout from the sign of indent.
 */
#include "compiler/value.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace zeq {

Value get(const Value& v, std::string_view key, Value def) {
  const Value* found = find_key(v, key);
  // Returns a copy, so a key present with null gives null rather than def.
  return found ? *found : def;
}

const Value* find_key(const Value& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(std::string(key));
  return it == v.end() ? nullptr : &*it;
}

bool truthy(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      return false;
    case Value::value_t::boolean:
      return v.get<bool>();
    case Value::value_t::number_integer:
      return v.get<std::int64_t>() != 0;
    case Value::value_t::number_unsigned:
      return v.get<std::uint64_t>() != 0;
    case Value::value_t::number_float:
      return v.get<double>() != 0.0;  // NaN is true, as everywhere else
    case Value::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case Value::value_t::array:
    case Value::value_t::object:
    case Value::value_t::binary:
      return !v.empty();
  }
  return false;
}

bool is_word(const Value& v, std::string_view word) {
  return v.is_string() && v.get_ref<const std::string&>() == word;
}

std::string float_text(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";

  // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02".
  char buf[64];
  // Scientific format with no precision gives the shortest digits that read back to d, in the form
  // d[.ddd]e followed by a sign and at least two exponent digits.
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exp10 = 0;
  // The plus sign is skipped because from_chars does not accept one; a minus is parsed as part of
  // the number.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp10);
  // Python's repr: plain notation while the point sits within -4 < decpt <= 16.
  const int decpt = exp10 + 1;
  if (decpt > -4 && decpt <= 16) {
    // For 0.3 (3e-01) decpt is 0, giving "0." with no padding and then "3"; for 0.0001 decpt is
    // -3, so three zeros go in first.
    if (decpt <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-decpt), '0');
      out += digits;
    } else if (static_cast<std::size_t>(decpt) >= digits.size()) {
      out += digits;
      out.append(static_cast<std::size_t>(decpt) - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(decpt));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(decpt));
    }
    return out;
  }
  // Outside the plain range, 1e-05 has a single digit and so no point; the exponent always shows
  // its sign and at least two digits.
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char expbuf[16];
  std::snprintf(expbuf, sizeof expbuf, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  out += expbuf;
  return out;
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

namespace {

void append_number(std::string& out, const Value& v) {
  // nlohmann reports unsigned numbers as integers too, so the signed branch must exclude them.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    out += std::to_string(v.get<std::int64_t>());
  } else if (v.is_number_unsigned()) {
    out += std::to_string(v.get<std::uint64_t>());
  } else {
    const double d = v.get<double>();
    // Here NaN and the infinities get these spellings, while text_of goes through float_text and
    // writes nan and inf.
    if (std::isnan(d))
      out += "NaN";
    else if (std::isinf(d))
      out += d < 0 ? "-Infinity" : "Infinity";
    else
      out += float_text(d);
  }
}

// indent < 0: compact layout. Otherwise `level` is the current depth.
void write(std::string& out, const Value& v, int indent, int level) {
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      out += "null";
      return;
    case Value::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Value::value_t::string:
      append_json_string(out, v.get_ref<const std::string&>());
      return;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
      append_number(out, v);
      return;
    case Value::value_t::binary:
      out += "[]";
      return;
    case Value::value_t::array:
    case Value::value_t::object:
      break;
  }
  const bool is_map = v.is_object();
  const char open = is_map ? '{' : '[';
  const char close = is_map ? '}' : ']';
  if (v.empty()) {
    out.push_back(open);
    out.push_back(close);
    return;
  }
  const auto newline = [&](int depth) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(depth), ' ');
  };
  out.push_back(open);
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    // In the indented layout the comma has no trailing space, because a line break follows it.
    if (!first) out += indent < 0 ? ", " : ",";
    first = false;
    if (indent >= 0) newline(level + 1);
    if (is_map) {
      append_json_string(out, it.key());
      out += ": ";
    }
    write(out, *it, indent, level + 1);
  }
  if (indent >= 0) newline(level);
  out.push_back(close);
}

}  // namespace

std::string json_compact(const Value& v) {
  std::string out;
  write(out, v, -1, 0);
  return out;
}

std::string json_indented(const Value& v, int indent) {
  std::string out;
  // A negative indent becomes 0, which gives line breaks with no spaces rather than the compact
  // layout.
  write(out, v, indent < 0 ? 0 : indent, 0);
  return out;
}

std::string text_of(const Value& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_float()) return float_text(v.get<double>());
  // Integers, booleans, null and containers come out as compact JSON, so 42 gives "42" and null
  // gives "null".
  return json_compact(v);
}

}  // namespace zeq
