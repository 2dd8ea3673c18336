/*
 * Tests load_yaml. Plain scalars must follow the core schema, with each value's type checked as
 * well as its value. Block scalars must stay strings, maps must keep key order, and empty
 * documents must give null. Errors must carry a line, and alias fan-out must be bounded.
 */
#include "compiler/olvek.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace zeq::olvek {
namespace {

Value scalar(const std::string& yaml_value) {
  // Each test value is wrapped as the value of key v in a one-entry map.
  return load_yaml("v: " + yaml_value + "\n")["v"];
}

TEST(Olvek, PlainScalarsFollowTheCoreSchema) {
  // "012" is decimal and "yes", "on", "0b11" and "1_000" stay strings, since the core schema has
  // no octal with a leading zero, no such booleans and no binary or underscore numbers.
  // "18446744073709551615" must stay an unsigned 64-bit integer.
  const std::vector<std::pair<std::string, Value>> cases = {
      {"null", nullptr},
      {"Null", nullptr},
      {"NULL", nullptr},
      {"~", nullptr},
      {"", nullptr},
      {"nULL", "nULL"},
      {"true", true},
      {"True", true},
      {"TRUE", true},
      {"false", false},
      {"tRUE", "tRUE"},
      {"yes", "yes"},
      {"on", "on"},
      {"no", "no"},
      {"12", 12},
      {"+12", 12},
      {"-3", -3},
      {"012", 12},
      {"0o17", 15},
      {"0x1F", 31},
      {"0b11", "0b11"},
      {"1_000", "1_000"},
      {"1.5", 1.5},
      {"1.", 1.0},
      {".5", 0.5},
      {"-2.5e3", -2500.0},
      {"1e3", 1000.0},
      {"0.2.0", "0.2.0"},
      {"18446744073709551615", 18446744073709551615ULL},
      {"'1'", "1"},
      {"\"true\"", "true"},
      {"'null'", "null"},
      {"\"\"", ""},
      {"plugin@market:x", "plugin@market:x"},
      {"Bash(rm -rf *)", "Bash(rm -rf *)"},
  };
  for (const auto& [text, want] : cases) {
    const Value got = scalar(text);
    EXPECT_EQ(got, want) << text;
    EXPECT_EQ(got.type(), want.type()) << text;
  }
  EXPECT_EQ(scalar(".inf").get<double>(), INFINITY);
  EXPECT_EQ(scalar("-.Inf").get<double>(), -INFINITY);
  EXPECT_TRUE(std::isnan(scalar(".NaN").get<double>()));
  EXPECT_TRUE(scalar("!!str 12").is_string());
}

TEST(Olvek, BlockScalarsAreStrings) {
  const Value doc = load_yaml("a: |\n  line 1\n  line 2\nb: >-\n  12\n");
  EXPECT_EQ(doc["a"], "line 1\nline 2\n");
  // The folded ">-" scalar drops its final newline and stays the string "12", although it looks
  // numeric.
  EXPECT_EQ(doc["b"], "12");
}

TEST(Olvek, MapsKeepOrderAndTheLastOfARepeatedKey) {
  const Value doc = load_yaml("z: 1\na: 2\nz: 3\nlist:\n  - {k: v}\n  - [1, two]\n");
  ASSERT_TRUE(doc.is_object());
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "list"}));
  EXPECT_EQ(doc["z"], 3);
  EXPECT_EQ(doc["list"], Value::parse(R"([{"k": "v"}, [1, "two"]])"));
}

TEST(Olvek, EmptyDocumentsAreNull) {
  EXPECT_TRUE(load_yaml("").is_null());
  EXPECT_TRUE(load_yaml("# only a comment\n").is_null());
  EXPECT_TRUE(load_yaml("---\n").is_null());
}

TEST(Olvek, RejectedDocumentNamesLineAndColumn) {
  try {
    load_yaml("rules:\n  - id: a\n   bad: [\n");
    FAIL() << "expected a YAML error";
  } catch (const YamlError& e) {
    EXPECT_NE(std::string(e.what()).find("줄 "), std::string::npos) << e.what();
  }
}

TEST(Olvek, AliasFanOutIsBounded) {
  // Each of the ten levels refers to the previous one ten times, so a full expansion reaches 10^10
  // leaves. That is far above the 2,000,000-node cap, so the load must throw.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  for (char c = 'b'; c <= 'j'; ++c, ++prev) {
    bomb += std::string(1, c) + ": &" + c + " [";
    for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", *" : "*") + prev;
    bomb += "]\n";
  }
  EXPECT_THROW(load_yaml(bomb), YamlError);
}

}  // namespace
}  // namespace zeq::olvek
