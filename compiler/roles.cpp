/*
 * Chooses the roles a profile needs from the blueprint and renders the setup guide. roles_for
 * reads the domains common, the platform's domain and cross, in that order. It keeps a cross role
 * only when one of CROSS_RULES includes its id for the profile, and it annotates each skill with
 * its verdict and target from the ecosystem map. build_setup_md turns the resulting entries into
 * markdown: plugin install lines first, then one section per role. Local helpers fix ROLES_FILE as
 * the file named in errors.
 */
#include "compiler/roles.hpp"

#include "compiler/shape.hpp"

#include <algorithm>
#include <stdexcept>

namespace zeq::compiler {

namespace {

[[noreturn]] void malformed(const std::string& field, std::string_view what) {
  compiler::malformed(ROLES_FILE, field, what);
}

const Value* map_at(const Value& parent, std::string_view key, const std::string& field) {
  return map_field(parent, key, ROLES_FILE, field);
}

const Value& list_at(const Value& parent, std::string_view key, const std::string& field) {
  return list_field(parent, key, ROLES_FILE, field);
}

// An unknown platform throws before any of the blueprint is read.
std::string_view platform_domain(std::string_view platform) {
  for (const auto& [plat, domain] : PLATFORM_DOMAIN)
    if (plat == platform) return domain;
  throw std::runtime_error("알 수 없는 플랫폼: " + std::string(platform));
}

std::string_view verdict_tag(std::string_view verdict) {
  if (verdict == "delegate") return "생태계";
  if (verdict == "partial") return "델타";
  if (verdict == "keep") return "고유";
  // An unrecognised or empty verdict gives no tag, so the skill is listed by name alone.
  return {};
}

}  // namespace

std::string_view domain_label(std::string_view domain) {
  for (const auto& [key, label] : DOM_LBL)
    if (key == domain) return label;
  return domain;
}

std::vector<RoleEntry> roles_for(const Value& blueprint, const EcosystemMap& ecosystem, const Profile& profile) {
  const std::string_view plat_domain = platform_domain(profile.platform);
  std::vector<std::string_view> cross_ids;
  for (const auto& rule : CROSS_RULES)
    if (rule.included(profile)) cross_ids.push_back(rule.id);

  std::vector<RoleEntry> out;
  const Value* domains = map_at(blueprint, "domains", "domains");
  // Without a domains map the blueprint yields no roles at all, rather than an error.
  if (!domains) return out;

  for (const std::string_view domain : {std::string_view("common"), plat_domain, std::string_view("cross")}) {
    const std::string dom_field = "domains." + std::string(domain);
    const Value* record = map_at(*domains, domain, dom_field);
    // A domain missing from the blueprint is skipped, as the web domain is in the tests' data
    // root.
    if (!record) continue;
    const Value& roles = list_at(*record, "roles", dom_field + ".roles");
    for (std::size_t r = 0; r < roles.size(); ++r) {
      const Value& role = roles[r];
      const std::string role_field = dom_field + ".roles[" + std::to_string(r) + "]";
      if (!role.is_object()) malformed(role_field, "역할 레코드는 맵이어야 합니다");
      // A cross role counts only if its id is a string found in cross_ids. For example, a profile
      // with only multiplayer set gets x-server, x-platform and the four roles included for every
      // profile, but not compliance, monetization or liveops.
      if (domain == "cross") {
        const Value* id = find_key(role, "id");
        const bool called =
            id && id->is_string() &&
            std::find(cross_ids.begin(), cross_ids.end(), id->get_ref<const std::string&>()) != cross_ids.end();
        if (!called) continue;
      }
      RoleEntry entry{std::string(domain), get(role, "name", ""), get(role, "icon", ""), get(role, "rank"), {}};
      const Value& skills = list_at(role, "skills", role_field + ".skills");
      entry.skills.reserve(skills.size());
      for (std::size_t s = 0; s < skills.size(); ++s) {
        const Value& ref = skills[s];
        const std::string ref_field = role_field + ".skills[" + std::to_string(s) + "]";
        if (!ref.is_object()) malformed(ref_field, "스킬 참조는 맵이어야 합니다");
        const Value* id = find_key(ref, "skill");
        if (!id) malformed(ref_field, "skill 키가 없습니다");
        // The display name falls back to the skill id. Verdict and target stay empty when the id
        // has no ecosystem entry.
        SkillEntry skill{*id, get(ref, "name", *id), "", ""};
        if (auto it = ecosystem.find(*id); it != ecosystem.end()) {
          skill.verdict = it->second.verdict;
          skill.target = it->second.target;
        }
        entry.skills.push_back(std::move(skill));
      }
      out.push_back(std::move(entry));
    }
  }
  return out;
}

std::string build_setup_md(const std::vector<RoleEntry>& roles, std::string_view name, std::string_view platform) {
  // Plugin counts per target, in first-seen order.
  std::vector<std::pair<std::string_view, std::size_t>> plugins;
  for (const auto& role : roles) {
    for (const auto& skill : role.skills) {
      // Only delegate and partial skills with a non-empty target are counted. For example, two
      // skills targeting p@m and one targeting q@m give p@m 2 and then q@m 1.
      if ((skill.verdict != "delegate" && skill.verdict != "partial") || skill.target.empty()) continue;
      auto it = std::find_if(plugins.begin(), plugins.end(), [&](const auto& p) { return p.first == skill.target; });
      if (it == plugins.end())
        plugins.emplace_back(skill.target, 1);
      else
        ++it->second;
    }
  }
  // stable_sort orders targets by count, highest first, and keeps first-seen order among equal
  // counts.
  std::stable_sort(plugins.begin(), plugins.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

  std::string md;
  md.append("# ").append(name).append(" — ZEQ 환경 셋업 (").append(platform).append(")\n\n");
  md.append("## 설치할 생태계 플러그인 (직접 설치)\n\n");
  for (const auto& [target, count] : plugins)
    md.append("- `/plugin install ").append(target).append("` — 관련 스킬 ").append(std::to_string(count)).append("\n");
  md.append("\n## 직종(役) 구성\n\n");
  for (const auto& role : roles) {
    // text_of renders the icon and name Values, which may be absent in the blueprint.
    md.append("### ").append(text_of(role.icon)).append(" ").append(text_of(role.name));
    md.append(" (").append(domain_label(role.domain)).append(") — ");
    md.append(std::to_string(role.skills.size())).append("스킬\n");
    for (const auto& skill : role.skills) {
      md.append("- ").append(text_of(skill.name));
      const std::string_view tag = verdict_tag(skill.verdict);
      if (!tag.empty()) {
        md.append(" (").append(tag);
        // A keep skill has no target, so only its tag appears in the brackets.
        if (!skill.target.empty()) md.append(" ").append(skill.target);
        md.append(")");
      }
      md.append("\n");
    }
    md.append("\n");
  }
  return md;
}

}  // namespace zeq::compiler
