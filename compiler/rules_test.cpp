/*
 * Tests rule selection, the CLAUDE.md compiler and the settings compiler against exact expected
 * outputs. The match table pins down _match for strings, lists, null, maps and numbers, and the
 * selection test walks one rule list through three platforms and a preset. The document tests
 * check section order, severity markers, id sorting, detail layout, final trimming and the text of
 * non-string values. The settings tests check which deny atoms survive for a scope and the
 * two-space JSON layout, including escaping and nested values.
 */
#include "compiler/rules.hpp"

#include <gtest/gtest.h>

namespace zeq::compiler {
namespace {

TEST(Rules, MatchTable) {
  struct Case {
    const char* v;
    const char* want;
    bool match;
  };
  const std::vector<Case> cases = {
      {R"("any")", "unity", true},
      {R"("unity")", "unity", true},
      {R"("web")", "unity", false},
      {R"("Any")", "unity", false},
      {R"(" any")", "unity", false},
      {R"(["web", "unity"])", "unity", true},
      {R"(["web", "any"])", "flutter", true},
      {R"([])", "unity", false},
      {R"(["Unity"])", "unity", false},
      {R"(null)", "unity", false},
      {R"({"any": 1})", "unity", false},
      {R"(1)", "1", false},
  };
  // Case differences, surrounding spaces, an empty list, a map and a number never match; only the
  // exact string "any" or the wanted word does, alone or inside a list.
  for (const auto& c : cases) EXPECT_EQ(_match(Value::parse(c.v), c.want), c.match) << c.v << " " << c.want;
}

std::vector<std::string> selected_ids(const Value& rules, std::string_view engine, std::string_view ptype) {
  std::vector<std::string> ids;
  // Every record in these tests has a string id; at throws if one were missing.
  for (const Value* r : select_rules(rules, engine, ptype)) ids.push_back(r->at("id").get<std::string>());
  return ids;
}

TEST(Rules, SelectionPerPlatform) {
  // For unity/game only proj-unity joins the common records: proj-unity-web fails on ptype, the
  // empty list never matches, and an explicit null engine is not replaced by the "any" default.
  const Value rules = Value::parse(R"([
    {"id": "user-flutter", "level": "user", "engine": "flutter", "ptype": "app"},
    {"id": "proj-any", "level": "project"},
    {"id": "proj-list-any", "level": "project", "engine": ["any"]},
    {"id": "proj-empty-list", "level": "project", "engine": []},
    {"id": "proj-unity-web", "level": "project", "engine": "unity", "ptype": "web"},
    {"id": "proj-unity", "level": "project", "engine": "unity", "ptype": "game"},
    {"id": "proj-null", "level": "project", "engine": null},
    {"id": "preset", "level": "user", "preset": "jam"},
    {"id": "preset-false", "level": "user", "preset": false},
    {"id": "preset-zero", "level": "user", "preset": 0},
    {"id": "preset-null", "level": "user", "preset": null},
    {"id": "preset-empty", "level": "user", "preset": ""},
    {"id": "cap-user", "level": "User"},
    {"id": "no-level"},
    {"id": "null-level", "level": null}])");
  // Selected on every platform: user rules ignore engine and ptype, while proj-any and
  // proj-list-any match anything.
  const std::vector<std::string> common = {"user-flutter", "proj-any", "proj-list-any"};
  // Falsy presets count as none and are always selected; the "jam" record is not, without a preset
  // argument.
  const std::vector<std::string> presets = {"preset-false", "preset-zero", "preset-null", "preset-empty"};
  // The expected order is file order: common records, then platform-specific ones, then the falsy
  // presets.
  auto with = [&](std::vector<std::string> mid) {
    std::vector<std::string> all = common;
    all.insert(all.end(), mid.begin(), mid.end());
    all.insert(all.end(), presets.begin(), presets.end());
    return all;
  };
  EXPECT_EQ(selected_ids(rules, "unity", "game"), with({"proj-unity"}));
  EXPECT_EQ(selected_ids(rules, "web", "web"), with({}));
  EXPECT_EQ(selected_ids(rules, "flutter", "app"), with({}));

  // With preset jam its record joins too: three common, one jam and four falsy presets, eight in
  // all.
  const auto with_preset = select_rules(rules, "web", "web", "jam");
  EXPECT_EQ(with_preset.size(), common.size() + presets.size() + 1);
  // Index 3 is the jam record at rules[7], after the common records and before the falsy presets;
  // comparing pointers shows selection returns the records themselves.
  EXPECT_EQ(with_preset[3], &rules[7]) << "the records themselves, in file order";
}

TEST(Rules, WorkedExampleDocument) {
  // Sections come out as safety, tooling, workflow (the default for E) and then zzz, the only
  // category outside the table.
  const Value rules = Value::parse(R"([
    {"level": "user", "category": "tooling", "id": "t2", "rule": "A 규칙"},
    {"level": "user", "category": "safety", "severity": "must", "id": "s9", "rule": "B 규칙", "why": "B 이유",
     "detail": "d1\n\nd3\n\n"},
    {"level": "user", "category": "tooling", "severity": "must", "id": "t5", "rule": "C 규칙"},
    {"level": "user", "category": "zzz", "rule": "D 규칙", "detail": ["dx", "", "dy"]},
    {"level": "user", "rule": "E 규칙"}])");
  const auto selected = select_rules(rules, "unity", "game");
  // Within tooling the must rule C precedes A; B's detail loses its trailing newlines, and the
  // blank line closing it plus the section's blank line give two empty lines before the next
  // heading.
  EXPECT_EQ(compile_claude_md(selected, "MyProject", "unity", "game"),
            "# CLAUDE.md — MyProject\n"
            "\n"
            "> ZEQ 자동 생성 (engine=unity, ptype=game, 규칙 5개).\n"
            "\n"
            "## 안전\n"
            "\n"
            "- **[필수]** B 규칙\n"
            "  - 이유: B 이유\n"
            "\n"
            "  d1\n"
            "\n"
            "  d3\n"
            "\n"
            "\n"
            "## 도구\n"
            "\n"
            "- **[필수]** C 규칙\n"
            "- [권장] A 규칙\n"
            "\n"
            "## 워크플로우\n"
            "\n"
            "- [권장] E 규칙\n"
            "\n"
            "## zzz\n"
            "\n"
            "- [권장] D 규칙\n"
            "\n"
            "  dx\n"
            "\n"
            "  dy\n");
}

TEST(Rules, SortingAndMarkers) {
  // Unknown categories b-extra and a-extra keep first-met order rather than name order, after the
  // known process section.
  const Value rules = Value::parse(R"([
    {"level": "user", "category": "b-extra", "id": "2", "rule": "x"},
    {"level": "user", "category": "a-extra", "id": "1", "rule": "y"},
    {"level": "user", "category": "process", "id": "p2", "severity": "MUST", "rule": "대문자"},
    {"level": "user", "category": "process", "id": "p1", "rule": "", "why": "", "detail": []},
    {"level": "user", "category": "process", "id": "p0", "severity": "must", "rule": "먼저 1"},
    {"level": "user", "category": "process", "id": "p0", "severity": "must", "rule": "먼저 2"},
    {"level": "user", "category": "process", "id": "가", "rule": "한글 id"},
    {"level": "user", "category": "process", "id": "Z", "rule": "대문자 id"}])");
  // MUST in capitals is optional; the two p0 rules stay in file order; optional ids sort bytewise
  // as Z, p1, p2, then the Hangul id; p1's empty rule leaves a trailing space, and its empty why
  // and detail add nothing.
  EXPECT_EQ(compile_claude_md(select_rules(rules, "web", "web"), "N", "web", "web"),
            "# CLAUDE.md — N\n\n> ZEQ 자동 생성 (engine=web, ptype=web, 규칙 8개).\n\n"
            "## 작업 방식\n\n"
            "- **[필수]** 먼저 1\n"
            "- **[필수]** 먼저 2\n"
            "- [권장] 대문자 id\n"
            "- [권장] \n"
            "- [권장] 대문자\n"
            "- [권장] 한글 id\n"
            "\n"
            "## b-extra\n\n- [권장] x\n\n"
            "## a-extra\n\n- [권장] y\n");
}

TEST(Rules, NoRulesGivesThreeLines) {
  // Header, blank line and summary; the blank line after the summary is trimmed away.
  EXPECT_EQ(compile_claude_md({}, "", "flutter", "app"),
            "# CLAUDE.md — \n\n> ZEQ 자동 생성 (engine=flutter, ptype=app, 규칙 0개).\n");
}

TEST(Rules, TrailingWhiteSpaceOfTheDocumentIsTrimmed) {
  // The rule's trailing spaces sit inside the document and stay, but the indented "  a  " ends the
  // text, so its spaces and the newlines after it go.
  const Value rules = Value::parse(R"([{"level": "user", "rule": "끝\u3000 \t", "detail": "  a  \n\n\n"}])");
  EXPECT_EQ(compile_claude_md(select_rules(rules, "web", "web"), "N", "web", "web"),
            "# CLAUDE.md — N\n\n> ZEQ 자동 생성 (engine=web, ptype=web, 규칙 1개).\n\n## 워크플로우\n\n"
            "- [권장] 끝\u3000 \t\n\n    a\n");
}

TEST(Rules, NonTextValuesUseTheirText) {
  // Numbers and booleans print as text; in the detail list null and 0 give blank lines, "x\ny"
  // keeps its second line unindented and the nested list prints as JSON.
  const Value rules = Value::parse(R"([{"level": "user", "category": 7, "rule": 1.0, "why": true,
                                        "detail": [null, 0, "x\ny", ["a"]]}])");
  EXPECT_EQ(compile_claude_md(select_rules(rules, "web", "web"), "N", "web", "web"),
            "# CLAUDE.md — N\n\n> ZEQ 자동 생성 (engine=web, ptype=web, 규칙 1개).\n\n## 7\n\n"
            "- [권장] 1.0\n  - 이유: true\n\n\n\n  x\ny\n  [\"a\"]\n");
  const Value bad = Value::parse(R"([{"level": "user", "category": ["x"]}])");
  // A list category passes selection and fails only when the document is compiled.
  EXPECT_THROW(compile_claude_md(select_rules(bad, "web", "web"), "N", "web", "web"), std::runtime_error);
}

TEST(Settings, DenyValuesForTheScope) {
  // For web, no scope and "any" pass; app, list and null scopes do not; allow and "Deny" kinds and
  // empty or missing values are skipped; the duplicate .env entry is kept.
  const Value atoms = Value::parse(R"j([
    {"kind": "deny", "value": "Read(./.env)"},
    {"kind": "deny", "value": "Read(**/*.jks)", "scope": "app"},
    {"kind": "deny", "value": "Bash(npm publish*)", "scope": "web"},
    {"kind": "deny", "value": "Read(./listed)", "scope": ["web"]},
    {"kind": "deny", "value": "Read(./null)", "scope": null},
    {"kind": "allow", "value": "Bash(ls *)"},
    {"kind": "Deny", "value": "Bash(x)"},
    {"kind": "deny", "value": ""},
    {"kind": "deny"},
    {"kind": "deny", "value": "Read(./.env)"},
    {"kind": "deny", "value": "Bash(echo \"한글\" \\ /x)", "scope": "any"}])j");
  // Quotes and backslashes are escaped, while Hangul is written as is.
  EXPECT_EQ(compile_settings(atoms, "web"),
            "{\n"
            "  \"permissions\": {\n"
            "    \"deny\": [\n"
            "      \"Read(./.env)\",\n"
            "      \"Bash(npm publish*)\",\n"
            "      \"Read(./.env)\",\n"
            "      \"Bash(echo \\\"한글\\\" \\\\ /x)\"\n"
            "    ]\n"
            "  }\n"
            "}\n");
  // A scope that filters out every atom yields {}, as does an empty atom list.
  EXPECT_EQ(compile_settings(Value::parse(R"([{"kind": "deny", "value": "x", "scope": "web"}])"), "game"), "{}\n");
  EXPECT_EQ(compile_settings(Value::array(), "game"), "{}\n");
}

TEST(Settings, NonTextDenyValueKeepsTheLayout) {
  const Value atoms = Value::parse(R"([{"kind": "deny", "value": {"a": [1, []], "b": {}}}])");
  // Deny values need not be strings; nested maps and lists keep the two-space layout, with empty
  // ones written inline.
  EXPECT_EQ(compile_settings(atoms, "app"),
            "{\n  \"permissions\": {\n    \"deny\": [\n      {\n        \"a\": [\n          1,\n          []\n"
            "        ],\n        \"b\": {}\n      }\n    ]\n  }\n}\n");
}

}  // namespace
}  // namespace zeq::compiler
