/*
 * Exercises roles_for, which turns a roles blueprint, an ecosystem map and a Profile into an
 * ordered list of RoleEntry values, and build_setup_md with domain_label, which render those
 * entries as a setup guide. The roles_for tests build blueprints from small helpers or from JSON
 * text. They check which cross roles each profile trait calls for, the fixed domain order, how
 * skill entries pick names and verdicts, which empty forms are accepted and which field path each
 * malformed shape reports. The guide tests compare whole expected texts, so any change to
 * headings, labels or spacing must be mirrored here.
 */
#include "compiler/roles.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zeq::compiler {
namespace {

// Builds a minimal role record with a fixed icon and rank, so tests that use it vary only the id,
// name and skills.
Value role(const std::string& id, const std::string& name, Value skills = Value::array()) {
  return Value{{"id", id}, {"name", name}, {"icon", "*"}, {"rank", 1}, {"skills", std::move(skills)}};
}

// Every cross id in the table plus two that are never included.
Value blueprint_with_all_cross_roles() {
  Value cross = Value::array();
  // Each CROSS_RULES id serves as both id and name, so the names cross_names collects are the ids
  // themselves.
  for (const auto& rule : CROSS_RULES) cross.push_back(role(std::string(rule.id), std::string(rule.id)));
  cross.push_back(role("x-unknown", "x-unknown"));
  // A record with no id at all; it and x-unknown must never appear in any expected set below.
  cross.push_back(Value{{"name", "no-id"}});
  return Value{{"domains", {{"cross", {{"roles", cross}}}}}};
}

std::set<std::string> cross_names(const Profile& p) {
  std::set<std::string> names;
  // The ecosystem map is empty and the blueprint holds only the cross domain, so the result is
  // exactly the set of cross roles the profile selects.
  for (const auto& r : roles_for(blueprint_with_all_cross_roles(), {}, p)) names.insert(r.name.get<std::string>());
  return names;
}

TEST(RolesFor, CrossRolesFollowTheTraits) {
  // These four are expected for every profile, including one with no trait set.
  const std::set<std::string> always = {"x-writer", "x-analytics", "x-release", "x-marketing"};
  const auto with = [&](std::set<std::string> extra) {
    extra.insert(always.begin(), always.end());
    return extra;
  };
  // monetized, accounts, backend, multiplayer
  struct Case {
    bool m, a, b, mp;
    std::set<std::string> want;
  };
  const std::vector<Case> cases = {
      {false, false, false, false, always},
      {false, false, false, true, with({"x-server", "x-platform"})},
      {false, false, true, false, with({"x-server", "x-platform", "x-liveops"})},
      {false, true, false, false, with({"x-server", "x-platform", "x-compliance", "x-liveops"})},
      {true, false, false, false, with({"x-server", "x-platform", "x-compliance", "x-monetization", "x-liveops"})},
  };
  // Each case turns on at most one trait; going down the table, multiplayer adds server and
  // platform, backend adds liveops, accounts adds compliance and monetized adds monetization on
  // top of the rest.
  for (const auto& c : cases) EXPECT_EQ(cross_names({"web", c.m, c.a, c.b, c.mp}), c.want);
}

TEST(RolesFor, DomainOrderIsFixedWhateverTheKeyOrder) {
  // The keys are written in scrambled order, yet the expected result lists common, then the
  // profile's platform, then cross, and leaves game and app out because the platform is web.
  const Value bp = Value::parse(R"({"domains": {
    "cross": {"roles": [{"id": "x-writer", "name": "writer"}]},
    "app": {"roles": [{"name": "app-role"}]},
    "web": {"roles": [{"name": "web-1"}, {"name": "web-2"}]},
    "game": {"roles": [{"name": "game-role"}]},
    "common": {"roles": [{"name": "pm"}]}}})");
  std::vector<std::string> got;
  // Prefixing the domain checks both which domain each entry came from and the order within a
  // domain.
  for (const auto& r : roles_for(bp, {}, {"web"})) got.push_back(r.domain + ":" + r.name.get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{"common:pm", "web:web-1", "web:web-2", "cross:writer"}));
}

TEST(RolesFor, SkillEntriesTakeNamesAndVerdicts) {
  const Value bp = Value::parse(R"({"domains": {"common": {"roles": [{"rank": [2], "skills": [
    {"skill": "a"}, {"skill": "b", "name": ""}, {"skill": "c", "name": "씨"}, {"skill": "a"}]}]}}})");
  // Only a and c have ecosystem entries; b has none, so its verdict and target stay empty.
  const EcosystemMap eco = {{"a", {"delegate", "p@m"}}, {"c", {"keep", ""}}};
  const auto roles = roles_for(bp, eco, {"game"});
  ASSERT_EQ(roles.size(), 1u);
  // Absent name and icon are expected to come back as empty strings, while the list-valued rank is
  // passed through as given.
  EXPECT_EQ(roles[0].name, "");
  EXPECT_EQ(roles[0].icon, "");
  EXPECT_EQ(roles[0].rank, Value::array({2}));
  const auto& s = roles[0].skills;
  ASSERT_EQ(s.size(), 4u);
  // A skill without a name takes its id as name, but an explicit empty name is kept rather than
  // replaced.
  EXPECT_EQ(s[0].name, "a");
  EXPECT_EQ(s[0].verdict, "delegate");
  EXPECT_EQ(s[0].target, "p@m");
  EXPECT_EQ(s[1].name, "");
  EXPECT_EQ(s[1].verdict, "");
  EXPECT_EQ(s[2].name, "씨");
  EXPECT_EQ(s[2].verdict, "keep");
  // The repeated a is kept as a fourth entry, so skills are not deduplicated.
  EXPECT_EQ(s[3].id, "a");
}

TEST(RolesFor, EmptyListsAndUnvisitedDomains) {
  // "" and {} count as empty lists; a broken domain of another platform is never examined.
  const Value bp = Value::parse(R"({"domains": {"common": {"roles": [{"name": "r", "skills": {}}]},
    "web": {"roles": ""}, "game": 5, "app": {"roles": [7]}}})");
  // Web is visited, so its "" roles must read as an empty list; game and app hold shapes that
  // would fail if they were examined.
  const auto roles = roles_for(bp, {}, {"web"});
  ASSERT_EQ(roles.size(), 1u);
  EXPECT_TRUE(roles[0].skills.empty());
  // A blueprint with no domains key gives no roles rather than an error.
  EXPECT_TRUE(roles_for(Value::object(), {}, {"web"}).empty());
}

TEST(RolesFor, MalformedBlueprintNamesTheField) {
  // Each JSON text breaks one shape rule; the paired string is the field path the message must
  // carry, with list positions written as [i].
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"domains": []})", "domains"},
      {R"({"domains": null})", "domains"},
      {R"({"domains": {"common": "x"}})", "domains.common"},
      {R"({"domains": {"common": {"roles": null}}})", "domains.common.roles"},
      {R"({"domains": {"web": {"roles": [3]}}})", "domains.web.roles[0]"},
      {R"({"domains": {"web": {"roles": [{"skills": 3}]}}})", "domains.web.roles[0].skills"},
      {R"({"domains": {"web": {"roles": [{"skills": ["a"]}]}}})", "domains.web.roles[0].skills[0]"},
      {R"({"domains": {"common": {"roles": [{"skills": [{"name": "x"}]}]}}})", "domains.common.roles[0].skills[0]"},
      {R"({"domains": {"cross": {"roles": [{"id": "x-writer", "skills": [{}]}]}}})",
       "domains.cross.roles[0].skills[0]"},
  };
  for (const auto& [json, field] : cases) {
    try {
      roles_for(Value::parse(json), {}, {"web"});
      // Reaching here means roles_for accepted a broken shape; the loop still goes on to the next
      // case.
      ADD_FAILURE() << "no failure for " << json;
    } catch (const std::runtime_error& e) {
      // Only the file-and-field prefix that malformed builds is checked, so the wording after the
      // field may change.
      EXPECT_NE(std::string(e.what()).find("config/roles.json: " + field + ":"), std::string::npos) << e.what();
    }
  }
  // A cross role that is not called for is not examined.
  EXPECT_NO_THROW(roles_for(
      Value::parse(R"({"domains": {"cross": {"roles": [{"id": "x-monetization", "skills": 3}]}}})"), {}, {"web"}));
}

// The parameters take icon before name, while the braces fill RoleEntry in its own order of
// domain, name, icon, rank and skills; rank is left null.
RoleEntry entry(std::string domain, std::string icon, std::string name, std::vector<SkillEntry> skills) {
  return {std::move(domain), std::move(name), std::move(icon), nullptr, std::move(skills)};
}

TEST(SetupGuide, PluginsCountedPerOccurrenceAndOrderedByCount) {
  // Plugin lines come only from delegate and partial skills with a target: two@m is met twice and
  // counts two, while kept@m (keep), E (no target) and F (other verdict) add none.
  const std::vector<RoleEntry> roles = {
      entry("common", "🧭", "기획", {{"a", "A", "delegate", "one@m"}, {"b", "B", "partial", "two@m"}}),
      entry("web", "🖥️", "웹",
            {{"c", "C", "partial", "two@m"},
             {"d", "D", "keep", "kept@m"},
             {"e", "E", "delegate", ""},
             {"f", "F", "other", "x@m"},
             {"g", "G", "", ""},
             {"h", "H", "delegate", " lead@m"}}),
      entry("cross", "", "빈 아이콘", {}),
  };
  // Targets are printed verbatim, so the leading space of " lead@m" gives a double space, and the
  // last role's empty icon leaves a space before its name.
  EXPECT_EQ(build_setup_md(roles, "데모", "web"),
            "# 데모 — ZEQ 환경 셋업 (web)\n"
            "\n"
            "## 설치할 생태계 플러그인 (직접 설치)\n"
            "\n"
            "- `/plugin install two@m` — 관련 스킬 2\n"
            "- `/plugin install one@m` — 관련 스킬 1\n"
            "- `/plugin install  lead@m` — 관련 스킬 1\n"
            "\n"
            "## 직종(役) 구성\n"
            "\n"
            "### 🧭 기획 (공통) — 2스킬\n"
            "- A (생태계 one@m)\n"
            "- B (델타 two@m)\n"
            "\n"
            "### 🖥️ 웹 (웹) — 6스킬\n"
            "- C (델타 two@m)\n"
            "- D (고유 kept@m)\n"
            "- E (생태계)\n"
            "- F\n"
            "- G\n"
            "- H (생태계  lead@m)\n"
            "\n"
            "###  빈 아이콘 (횡단) — 0스킬\n"
            "\n");
}

TEST(SetupGuide, NoPluginsAndNoRoles) {
  // With no roles the plugin section is just its heading and two blank lines, and the empty name
  // leaves a double space in the title.
  EXPECT_EQ(build_setup_md({}, "", "app"),
            "#  — ZEQ 환경 셋업 (app)\n\n## 설치할 생태계 플러그인 (직접 설치)\n\n\n## 직종(役) 구성\n\n");
}

TEST(SetupGuide, DomainLabels) {
  EXPECT_EQ(domain_label("common"), "공통");
  EXPECT_EQ(domain_label("cross"), "횡단");
  EXPECT_EQ(domain_label("app"), "앱");
  // A domain outside the known labels is shown under its own name.
  EXPECT_EQ(domain_label("other"), "other");
}

}  // namespace
}  // namespace zeq::compiler
