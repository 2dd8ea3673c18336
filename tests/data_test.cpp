// Keeps the shipped data files honest as they are edited: every file loads, the skill
// registry matches the blueprint, the rules and deny atoms have the shapes the assistant
// expects, and every profile compiles to a CLAUDE.md short enough to be followed.
#include "compiler/compile.hpp"
#include "compiler/loader.hpp"
#include "compiler/olvek.hpp"
#include "compiler/roles.hpp"
#include "compiler/rules.hpp"
#include "compiler/text_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zeq {
// Names the profile in failure messages instead of dumping its bytes.
void PrintTo(const Profile& p, std::ostream* os) {
  *os << p.platform << (p.monetized ? " +monetized" : "") << (p.accounts ? " +accounts" : "")
      << (p.backend ? " +backend" : "") << (p.multiplayer ? " +multiplayer" : "");
}
}  // namespace zeq

namespace {

using zeq::Value;
namespace fs = std::filesystem;
namespace zc = zeq::compiler;

// The shipped data folder that every test loads from.
const fs::path ROOT{ZEQ_DATA_ROOT};

// Suffix that every delegate or partial target must end with; the plugin name is whatever precedes
// it.
constexpr std::string_view MARKETPLACE = "@claude-plugins-official";

// Plugins seen in the official marketplace; a target outside this list would send the
// user to install something that does not exist.
const std::set<std::string> KNOWN_PLUGINS{
    "frontend-design",
    "figma",  // frontend, design
    "code-review",
    "pr-review-toolkit",
    "code-simplifier",
    "coderabbit",  // review
    "security-guidance",
    "semgrep",     // security
    "playwright",  // testing
    "commit-commands",
    "github",
    "gitlab",  // commits, PRs
    "feature-dev",
    "superpowers",  // workflow
    "expo",
    "swift-lsp",
    "kotlin-lsp",                            // mobile
    "unreal-engine-skills-for-claude-code",  // game
    "stripe",
    "paypal",
    "revenuecat",  // payments
    "supabase",
    "firebase",
    "auth0",
    "workos",
    "vercel",
    "sentry",
    "posthog",  // backend, operations
    "claude-md-management",
    "hookify",
    "context7",  // set-up helpers
};

// The three platforms used to build all_profiles and to check the compiled settings once per
// platform.
constexpr std::array<std::string_view, 3> PLATFORMS{"game", "web", "app"};
// Reads the file under ROOT as text and parses it as YAML, bypassing the pipeline loader so the
// test sees the raw records.
Value load_yaml_file(std::string_view file) {
  return zeq::olvek::load_yaml(zeq::read_text_file(ROOT / file, file));
}

// Counts newline characters, so a last line that lacks a final newline is not counted.
std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every skill reference of the blueprint, with where it was found.
struct SkillUse {
  // The registry id that the blueprint reference names.
  std::string id;
  // "domain/role id" of the referencing role, used only in failure messages.
  std::string where;
};

// Walks every domain, then every role in it, then every skill reference of that role, in that
// order.
std::vector<SkillUse> skill_uses(const Value& blueprint) {
  std::vector<SkillUse> uses;
  for (const auto& [domain, record] : blueprint.at("domains").items())
    for (const Value& role : record.at("roles"))
      for (const Value& ref : role.at("skills"))
        uses.push_back({ref.at("skill").get<std::string>(), domain + "/" + role.at("id").get<std::string>()});
  return uses;
}

// The 48 profiles: every platform with every combination of the four traits.
std::vector<zeq::Profile> all_profiles() {
  std::vector<zeq::Profile> profiles;
  // Each bit of `bits` switches on one trait in field order: 1 monetized, 2 accounts, 4 backend, 8
  // multiplayer. bits = 5 gives monetized and backend; 3 platforms × 16 masks give 48 profiles.
  for (std::string_view platform : PLATFORMS)
    for (unsigned bits = 0; bits < 16; ++bits)
      profiles.push_back({std::string(platform), (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0});
  return profiles;
}

// Fails as soon as a ')' has no open partner and again when any '(' is left unclosed; "a)(" fails
// at its first ')', "((a)" at the end.
bool balanced_parentheses(std::string_view s) {
  int depth = 0;
  for (char c : s) {
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

// Loads through the same loader the compiler uses and checks that every part came back non-empty.
TEST(DataFiles, LoadThroughThePipelineLoader) {
  const zc::LoadedData data = zc::_load(ROOT);
  EXPECT_TRUE(data.blueprint.contains("domains"));
  EXPECT_FALSE(data.rules.empty());
  EXPECT_FALSE(data.atoms.empty());
  EXPECT_FALSE(data.ecosystem.empty());
}

TEST(Blueprint, DomainsAndRolesHaveTheirShape) {
  const Value blueprint = zc::_load(ROOT).blueprint;
  const Value& domains = blueprint.at("domains");
  // The least number of roles each named domain must hold; other domains are only checked for
  // shape below.
  const std::map<std::string, std::size_t> min_roles{{"common", 3}, {"game", 4}, {"web", 4}, {"app", 4}};
  for (const auto& [domain, least] : min_roles) {
    ASSERT_TRUE(domains.contains(domain)) << domain;
    EXPECT_GE(domains.at(domain).at("roles").size(), least) << domain;
  }

  std::set<std::string> role_ids;
  for (const auto& [domain, record] : domains.items()) {
    for (const Value& role : record.at("roles")) {
      const std::string id = zeq::text_of(zeq::get(role, "id"));
      SCOPED_TRACE(domain + "/" + id);
      // role_ids spans all domains, so an id repeated in two different domains also fails.
      EXPECT_TRUE(role_ids.insert(id).second) << "role id used twice";
      EXPECT_TRUE(zeq::get(role, "name").is_string() && zeq::truthy(role.at("name")));
      EXPECT_TRUE(zeq::get(role, "icon").is_string() && zeq::truthy(role.at("icon")));
      EXPECT_TRUE(zeq::get(role, "rank").is_number_integer());
      const Value& skills = role.at("skills");
      // Each role lists between 3 and 8 skills, and no skill appears twice within the same role.
      EXPECT_GE(skills.size(), 3u);
      EXPECT_LE(skills.size(), 8u);
      std::set<std::string> in_role;
      for (const Value& ref : skills) {
        EXPECT_TRUE(zeq::get(ref, "skill").is_string());
        EXPECT_TRUE(zeq::get(ref, "name").is_string() && zeq::truthy(ref.at("name"))) << "skill needs a display name";
        EXPECT_TRUE(in_role.insert(zeq::text_of(zeq::get(ref, "skill"))).second) << "skill listed twice in a role";
      }
    }
  }

  // The cross domain holds exactly the cross roles that the traits can call for.
  std::vector<std::string> cross;
  // The cross domain's role ids are compared with the ids of CROSS_RULES after sorting both; a
  // role missing from either side, or one listed twice, makes them differ.
  for (const Value& role : domains.at("cross").at("roles")) cross.push_back(zeq::text_of(zeq::get(role, "id")));
  std::vector<std::string> want;
  for (const zc::CrossRule& row : zc::CROSS_RULES) want.emplace_back(row.id);
  std::sort(cross.begin(), cross.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(cross, want);
}

// The registry and the blueprint must match one to one: each id appears once, each referenced
// skill has a record, and each record is used by some role.
TEST(Registry, OneRecordPerSkillAndNoOrphans) {
  const Value blueprint = zc::_load(ROOT).blueprint;
  const Value registry = load_yaml_file(zc::REGISTRY_FILE).at("skills");

  std::map<std::string, int> records;
  // Counting instead of inserting into a set is what lets a duplicate record be reported.
  for (const Value& record : registry) records[zeq::text_of(zeq::get(record, "id"))] += 1;
  for (const auto& [id, count] : records) EXPECT_EQ(count, 1) << "registry lists " << id << " more than once";

  std::set<std::string> used;
  for (const SkillUse& use : skill_uses(blueprint)) {
    used.insert(use.id);
    EXPECT_TRUE(records.contains(use.id)) << use.where << " uses " << use.id << ", which the registry lacks";
  }
  for (const auto& [id, count] : records)
    EXPECT_TRUE(used.contains(id)) << id << " is in the registry but no role uses it";
}

// An ecosystem text is either "keep" or "delegate"/"partial" followed by ':' and a target;
// "delegate:github@claude-plugins-official" yields the plugin "github", which must be in
// KNOWN_PLUGINS.
TEST(Registry, VerdictsAndTargetsAreOnesTheGuideCanUse) {
  const Value registry = load_yaml_file(zc::REGISTRY_FILE).at("skills");
  for (const Value& record : registry) {
    const std::string id = zeq::text_of(zeq::get(record, "id"));
    SCOPED_TRACE(id);
    const Value eco = zeq::get(record, "ecosystem");
    if (!eco.is_string()) {
      ADD_FAILURE() << "ecosystem is not a text";
      continue;
    }
    const std::string text = eco.get<std::string>();
    // Without a colon the whole text is the verdict and the target is empty.
    const auto colon = text.find(':');
    const std::string verdict = text.substr(0, colon);
    const std::string target = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (verdict == "keep") {
      EXPECT_EQ(target, "") << "a keep skill points at no plugin";
      continue;
    }
    EXPECT_TRUE(verdict == "delegate" || verdict == "partial") << "unknown verdict " << verdict;
    if (!target.ends_with(MARKETPLACE)) {
      ADD_FAILURE() << "target must be <plugin>" << MARKETPLACE << ", is: " << target;
      continue;
    }
    const std::string plugin = target.substr(0, target.size() - MARKETPLACE.size());
    EXPECT_TRUE(KNOWN_PLUGINS.contains(plugin)) << "no such plugin in the official marketplace: " << plugin;
  }
}

// Checks every rule record for its required fields, known values and level, and that each category
// holds at least one rule that is not a preset.
TEST(Rules, RecordsHaveTheirShape) {
  const Value rules = zc::_load(ROOT).rules;
  const std::set<std::string> categories(zc::CATEGORY_ORDER.begin(), zc::CATEGORY_ORDER.end());
  const std::set<std::string> engines{"unity", "web", "flutter"};
  const std::set<std::string> ptypes{"game", "web", "app"};
  // A project rule's engine and ptype must name one of the three pairs, or it is never selected.
  const auto known = [](const Value& v, const std::set<std::string>& names) {
    if (!v.is_array()) return v.is_string() && names.contains(v.get<std::string>());
    return !v.empty() && std::all_of(v.begin(), v.end(), [&](const Value& e) {
      return e.is_string() && names.contains(e.get<std::string>());
    });
  };

  std::set<std::string> ids;
  std::map<std::string, int> per_category;
  for (const Value& rule : rules) {
    const Value id = zeq::get(rule, "id");
    // ASSERT, because the lines below call get<std::string> on the id.
    ASSERT_TRUE(id.is_string() && zeq::truthy(id)) << zeq::json_compact(rule);
    SCOPED_TRACE(id.get<std::string>());
    EXPECT_TRUE(ids.insert(id.get<std::string>()).second) << "rule id used twice";
    EXPECT_TRUE(zeq::get(rule, "rule").is_string() && zeq::truthy(rule.at("rule")));
    EXPECT_TRUE(zeq::get(rule, "why").is_string() && zeq::truthy(rule.at("why"))) << "every rule says why";
    const Value category = zeq::get(rule, "category");
    // ASSERT, because the category is used as a map key at the end of the loop.
    ASSERT_TRUE(category.is_string() && categories.contains(category.get<std::string>())) << zeq::text_of(category);
    const Value severity = zeq::get(rule, "severity");
    // Severity is either absent or the word "must".
    EXPECT_TRUE(severity.is_null() || zeq::is_word(severity, "must")) << zeq::text_of(severity);
    const Value detail = zeq::get(rule, "detail");
    if (!detail.is_null()) {
      EXPECT_TRUE(detail.is_array() && !detail.empty());
    }

    const Value level = zeq::get(rule, "level");
    // A project rule must name known engines and project types; any other rule must be a user rule
    // and carry neither key.
    if (zeq::is_word(level, "project")) {
      EXPECT_TRUE(known(zeq::get(rule, "engine"), engines)) << "engine " << zeq::text_of(zeq::get(rule, "engine"));
      EXPECT_TRUE(known(zeq::get(rule, "ptype"), ptypes)) << "ptype " << zeq::text_of(zeq::get(rule, "ptype"));
    } else {
      EXPECT_TRUE(zeq::is_word(level, "user")) << "level " << zeq::text_of(level);
      EXPECT_FALSE(rule.contains("engine") || rule.contains("ptype")) << "a user rule ignores engine and ptype";
    }
    // Preset rules are left out of the count, so a category filled only by presets still fails the
    // check below.
    if (!zeq::truthy(zeq::get(rule, "preset"))) per_category[category.get<std::string>()] += 1;
  }
  for (std::string_view category : zc::CATEGORY_ORDER)
    EXPECT_GT(per_category[std::string(category)], 0) << "no rules in category " << category;
}

// Every atom must be a deny in a known scope whose value starts with a checked form, ends with
// ')', has balanced parentheses and contains no tab or line break.
TEST(Atoms, DenyValuesUseCheckedPermissionForms) {
  const Value atoms = zc::_load(ROOT).atoms;
  // Write(...), Glob(...), NotebookEdit(...) and MultiEdit(...) are accepted by the
  // assistant but never checked; only these forms take effect.
  constexpr std::array<std::string_view, 4> FORMS{"Bash(", "Read(", "Edit(", "WebFetch("};
  const std::set<std::string> scopes{"any", "game", "web", "app"};
  for (const Value& atom : atoms) {
    SCOPED_TRACE(zeq::json_compact(atom));
    EXPECT_TRUE(zeq::is_word(zeq::get(atom, "kind"), "deny"));
    const Value scope = zeq::get(atom, "scope", "any");
    EXPECT_TRUE(scope.is_string() && scopes.contains(scope.get<std::string>()));
    const Value value = zeq::get(atom, "value");
    ASSERT_TRUE(value.is_string());
    const std::string v = value.get<std::string>();
    EXPECT_TRUE(std::any_of(FORMS.begin(), FORMS.end(), [&](std::string_view f) { return v.starts_with(f); }));
    EXPECT_TRUE(v.ends_with(")"));
    EXPECT_TRUE(balanced_parentheses(v));
    EXPECT_EQ(v.find_first_of("\t\n\r"), std::string::npos);
  }
}

// For each platform, the compiled deny list must have no duplicates and must contain the listed
// core entries.
TEST(Atoms, EveryPlatformGetsSecretsAndItsOwnDenies) {
  const Value atoms = zc::_load(ROOT).atoms;
  for (std::string_view platform : PLATFORMS) {
    SCOPED_TRACE(std::string(platform));
    const Value settings = Value::parse(zc::compile_settings(atoms, platform));
    const Value& deny = settings.at("permissions").at("deny");
    std::set<std::string> seen;
    for (const Value& v : deny) EXPECT_TRUE(seen.insert(v.get<std::string>()).second) << "denied twice: " << v;
    for (std::string_view must : {"Read(**/.env)", "Bash(git push --force*)", "Bash(rm -r*)", "Bash(curl *)"})
      EXPECT_TRUE(seen.contains(std::string(must))) << must;
    // This check reads the atoms directly rather than the compiled list: at least one atom must be
    // scoped to this platform.
    const bool own = std::any_of(atoms.begin(), atoms.end(),
                                 [&](const Value& a) { return zeq::is_word(zeq::get(a, "scope"), platform); });
    EXPECT_TRUE(own) << "no platform-scoped deny";
  }
}

// Runs the check below once for each of the 48 profiles.
class EveryProfile : public testing::TestWithParam<zeq::Profile> {};

TEST_P(EveryProfile, CompilesToAShortRulesDocumentAndACompleteGuide) {
  const zeq::Profile& profile = GetParam();
  const zeq::CompileResult result = zc::compile_env(profile, "MyProject", ROOT);
  // The checks below rely on the order of files: index 0 is CLAUDE.md and index 1 is the settings
  // JSON.
  ASSERT_EQ(result.files.size(), 3u);
  const std::string& claude_md = result.files[0].second;

  // Longer files cost context and are followed less closely.
  EXPECT_LE(line_count(claude_md), 200u);
  // Each profile must still carry at least 25 rules while staying within 200 lines.
  EXPECT_GE(result.rule_count, 25u);
  // Every category label must appear as a "## " heading on a line of its own.
  for (const auto& [key, label] : zc::CAT_LBL)
    EXPECT_NE(claude_md.find("\n## " + std::string(label) + "\n"), std::string::npos) << "no section " << label;

  EXPECT_TRUE(Value::parse(result.files[1].second).contains("permissions"));

  // Every skill shown in the guide says where it comes from.
  for (const zeq::RoleEntry& role : result.roles)
    for (const zeq::SkillEntry& skill : role.skills)
      EXPECT_FALSE(skill.verdict.empty()) << zeq::text_of(skill.id) << " in " << zeq::text_of(role.name);
}

// Names each instance by platform plus one suffix per trait, e.g. "web_accounts_backend", so each
// of the 48 names is unique and a failure points to a single profile.
INSTANTIATE_TEST_SUITE_P(Data, EveryProfile, testing::ValuesIn(all_profiles()),
                         [](const testing::TestParamInfo<zeq::Profile>& info) {
                           const zeq::Profile& p = info.param;
                           return p.platform + (p.monetized ? "_monetized" : "") + (p.accounts ? "_accounts" : "") +
                                  (p.backend ? "_backend" : "") + (p.multiplayer ? "_multiplayer" : "");
                         });

}  // namespace
