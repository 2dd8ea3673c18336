/*
 * Table tests that pin what _last_json picks out of mixed text, which answers is_inferred_profile
 * accepts, and how profile_from reads the platform and flags of an answer.
 */
#include "inference/extract.hpp"

#include <gtest/gtest.h>

namespace zeq::inference {
namespace {

// Throws on bad JSON, so every expected answer and every profile input in the tables must be valid
// JSON text.
Value json(std::string_view text) { return Value::parse(text); }

TEST(LastJson, FindsTheLastParseableDepthZeroObject) {
  struct Case {
    const char* what;
    std::string_view text;
    const char* answer;  // JSON text, or "null"
  };
  // The scan counts braces without regard to strings. In {"a":"}"} the brace inside the string
  // closes the candidate, which fails to parse and is skipped, and scanning resumes after it. An
  // open brace inside a string raises the depth, so later objects are never closed and never
  // become answers.
  const Case cases[] = {
      {"prose around", "Sure! {\"platform\":\"game\"} hope it helps", R"({"platform":"game"})"},
      {"code fence", "```json\n{\"platform\":\"web\",\"a\":1}\n```\n", R"({"platform":"web","a":1})"},
      {"nested objects and lists", R"(x {"a":{"b":[1,{"c":2}]},"d":[]} y)", R"({"a":{"b":[1,{"c":2}]},"d":[]})"},
      {"second of two", R"({"a":1} and {"b":2})", R"({"b":2})"},
      {"later empty object wins", R"({"platform":"game"} {})", "{}"},
      {"later unparseable pair is skipped", R"({"platform":"game"} {not json})", R"({"platform":"game"})"},
      {"close brace in a string ends early, later object found", R"({"a":"}"} {"b":2})", R"({"b":2})"},
      {"after an early end a nested object stands alone", R"({"p":"}","q":{"r":1}})", R"({"r":1})"},
      {"open brace in a string swallows the rest", R"({"platform":"game"} {"a":"{"} {"b":2})", R"({"platform":"game"})"},
      {"open brace in a string, nothing before", R"({"a":"{"} {"b":2})", "null"},
      {"open brace in a string until a later close", R"({"a":"{"} {"b":2} } {"c":3})", R"({"c":3})"},
      {"balanced braces in a string", R"({"a":"{x}"})", R"({"a":"{x}"})"},
      {"double braces around an object", R"({{"a":1}})", "null"},
      {"object inside an array", R"([{"a":1}])", R"({"a":1})"},
      {"lone close brace before", R"(} {"a":1})", R"({"a":1})"},
      {"never closed", R"({"a":1)", "null"},
      {"empty text", "", "null"},
      {"no braces", "just prose", "null"},
      {"whitespace inside the braces", "{ }", "{}"},
      {"non-ASCII around and inside", "설명 {\"name\":\"로그라이크 — 2D\"} 끝", R"({"name":"로그라이크 — 2D"})"},
      {"bytes that are no UTF-8 inside a candidate", "{\"a\":\"\xff\"} {\"b\":1} {\"c\":\"\xc3\"}", R"({"b":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparison is by value, so a null result matches the text null.
    EXPECT_EQ(_last_json(c.text), json(c.answer));
  }
}

TEST(LastJson, KeyGivenTwiceTakesItsLastValue) {
  // With a repeated key the later value wins and the map keeps two entries.
  const Value v = _last_json(R"({"platform":"web","a":1,"platform":"game"})");
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(v["platform"], "game");
  EXPECT_EQ(v["a"], 1);
}

TEST(LastJson, KeepsKeyOrder) {
  const Value v = _last_json(R"({"z":1,"a":2,"m":3})");
  // The key order of the source text survives into the compact output.
  EXPECT_EQ(json_compact(v), R"({"z": 1, "a": 2, "m": 3})");
}

TEST(InferredProfile, PassesOnlyAMapWithAnExactPlatform) {
  // Only platform is examined, so other fields such as monetized "maybe" or a null pass unchecked.
  // Case differences, surrounding spaces and non-string platforms all fail.
  const std::pair<const char*, bool> cases[] = {
      {R"({"platform":"game"})", true},
      {R"({"platform":"web","monetized":"maybe"})", true},
      {R"({"platform":"app","x":null})", true},
      {"null", false},
      {"{}", false},
      {R"({"name":"x"})", false},
      {R"({"platform":null})", false},
      {R"({"platform":"Web"})", false},
      {R"({"platform":" web"})", false},
      {R"({"platform":"desktop"})", false},
      {R"({"platform":1})", false},
      {R"({"platform":["web"]})", false},
      {R"(["platform","web"])", false},
      {R"("web")", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_inferred_profile(json(text)), valid) << text;
}

TEST(ProfileFrom, FlagsAreTheTruthinessOfTheFields) {
  struct Case {
    const char* answer;
    Profile profile;
  };
  // The string "false" is truthy and sets its flag, while 0, "", [], {}, null and 0.0 clear
  // theirs; with no platform key the profile falls back to web.
  const Case cases[] = {
      {R"({"platform":"app"})", {"app", false, false, false, false}},
      {R"({"platform":"game","monetized":"false","accounts":"false","backend":"false","multiplayer":"false"})",
       {"game", true, true, true, true}},
      {R"({"platform":"web","monetized":0,"accounts":"","backend":[],"multiplayer":{}})", {"web", false, false, false, false}},
      {R"({"platform":"web","monetized":null,"accounts":false,"backend":0.0,"multiplayer":true})",
       {"web", false, false, false, true}},
      {R"({"monetized":1.5,"accounts":[0],"backend":{"x":null},"multiplayer":-1})", {"web", true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const Value v = json(c.answer);
    const Profile p = profile_from(v);
    EXPECT_EQ(p.platform, c.profile.platform);
    EXPECT_EQ(p.monetized, c.profile.monetized);
    EXPECT_EQ(p.accounts, c.profile.accounts);
    EXPECT_EQ(p.backend, c.profile.backend);
    EXPECT_EQ(p.multiplayer, c.profile.multiplayer);
    // profile_from must leave the answer it reads unchanged.
    EXPECT_EQ(v, json(c.answer));
  }
}

}  // namespace
}  // namespace zeq::inference
