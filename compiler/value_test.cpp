/*
 * Unit tests that pin the value helpers and the UTF-8 routines to exact outputs, each written as a
 * table of inputs and expected results checked in a loop.
 */
#include "compiler/value.hpp"
#include "compiler/utf8.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zeq {
namespace {

// Strings count by emptiness, not content, so "false" and " " are true; NaN is true because it
// compares unequal to zero.
TEST(Value, TruthyFollowsEmptiness) {
  const std::vector<std::pair<Value, bool>> cases = {
      {nullptr, false},
      {false, false},
      {0, false},
      {0.0, false},
      {"", false},
      {Value::array(), false},
      {Value::object(), false},
      {true, true},
      {-1, true},
      {0.5, true},
      {"false", true},
      {" ", true},
      {Value::array({0}), true},
      {Value{{"a", nullptr}}, true},
      {std::numeric_limits<double>::quiet_NaN(), true},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(truthy(v), want) << v.dump();
}

TEST(Value, GetWithDefaultKeepsPresentNull) {
  const Value m = Value::parse(R"({"a": null, "b": 2})");
  // A key present with null returns null, not the default; a list is no map, so its lookup falls
  // to the default.
  EXPECT_TRUE(get(m, "a", "x").is_null());
  EXPECT_EQ(get(m, "b", 0), 2);
  EXPECT_EQ(get(m, "c", "x"), "x");
  EXPECT_EQ(get(Value::array(), "a", "x"), "x");
}

TEST(Value, KeyWordsAreExactStrings) {
  EXPECT_TRUE(is_word("must", "must"));
  EXPECT_FALSE(is_word("Must", "must"));
  EXPECT_FALSE(is_word(" must", "must"));
  EXPECT_FALSE(is_word(nullptr, "null"));
  EXPECT_FALSE(is_word(Value::array({"must"}), "must"));
}

TEST(Value, FloatTextIsShortestRoundTripLikePythonRepr) {
  // The cases straddle both switch points: 1e15 has decpt 16 and stays plain, while 1e16 has 17
  // and takes an exponent; 0.0001 has decpt -3 and stays plain, while 1e-5 has -4 and does not.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.3, "0.3"},
      {0.30, "0.3"},
      {10.0, "10.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.5, "2.5"},
      {-1.25, "-1.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {123456789012345680000.0, "1.2345678901234568e+20"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e-5, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1e100, "1e+100"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& [d, want] : cases) EXPECT_EQ(float_text(d), want) << want;
}

TEST(Value, TextOfEveryKind) {
  // Korean text passes through text_of and the writer byte for byte, and 1.0 inside a nested map
  // keeps its point.
  const std::vector<std::pair<Value, std::string>> cases = {
      {"플랫폼 game", "플랫폼 game"},
      {42, "42"},
      {-7, "-7"},
      {0.5, "0.5"},
      {10.0, "10.0"},
      {nullptr, "null"},
      {true, "true"},
      {false, "false"},
      {Value::parse(R"([1, "가", null, [], {}])"), R"([1, "가", null, [], {}])"},
      {Value::parse(R"({"a": {"b": [true, 1.0]}})"), R"({"a": {"b": [true, 1.0]}})"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(text_of(v), want);
}

TEST(Value, JsonStringEscapesOnlyWhatJsonRequires) {
  std::string out;
  // 0x7F is a control character, but JSON does not require escaping it, so it stays raw, as do the
  // solidus and non-ASCII letters.
  append_json_string(out, "\"\\\b\f\n\r\t\x01\x1f\x7f/é한");
  EXPECT_EQ(out, "\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/é한\"");
}

TEST(Value, IndentedLayoutNestsAndKeepsOrder) {
  const Value v = Value::parse(R"({"z": [1, {"k": "v"}, [], {}], "a": {}})");
  EXPECT_EQ(json_indented(v, 2),
            "{\n"
            "  \"z\": [\n"
            "    1,\n"
            "    {\n"
            "      \"k\": \"v\"\n"
            "    },\n"
            "    [],\n"
            "    {}\n"
            "  ],\n"
            "  \"a\": {}\n"
            "}");
  // The compact form of the same value keeps key order, z before a.
  EXPECT_EQ(json_compact(v), R"({"z": [1, {"k": "v"}, [], {}], "a": {}})");
}

TEST(Utf8, StrictValidation) {
  // Each failing case breaks one rule: C0 AF and E0 80 AF are overlong, ED A0 80 is a surrogate,
  // F4 90 is beyond U+10FFFF, FF is no lead byte, E2 82 is truncated and 80 is a lone
  // continuation; an embedded NUL is valid.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain", true},         {"한글 ✅ 🔔", true},
      {"\xC0\xAF", false},     {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"\xFF", false},         {"\xE2\x82", false},
      {"\x80", false},         {std::string("a\0b", 3), true},
  };
  for (const auto& [s, want] : cases) EXPECT_EQ(valid_utf8(s), want) << s;
}

TEST(Utf8, LossyDecodeReplacesMaximalSubparts) {
  // A truncated sequence is one replacement however long its valid prefix. ED A0 80 fails at its
  // second byte, leaving A0 and 80 as lone continuations, so it gives three replacements.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ok 한", "ok 한"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xF0\x9F\x98"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(decode_utf8_lossy(in), want);
}

TEST(Utf8, NewlinesNormalised) {
  // CRLF, a lone CR, and an LF followed by CRLF each give exactly one LF.
  EXPECT_EQ(normalize_newlines("a\r\nb\rc\n\r\n"), "a\nb\nc\n\n");
  EXPECT_EQ(code_points("가a🔔"), 3u);
}

}  // namespace
}  // namespace zeq
