#pragma once
// Which roles a profile calls for, and the setup guide ZEQ_SETUP.md that lists them.
#include "compiler/types.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace zeq::compiler {

inline constexpr std::string_view ROLES_FILE = "config/roles.json";

// Platform to the blueprint domain whose roles it adds.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> PLATFORM_DOMAIN{{
    {"game", "game"},
    {"web", "web"},
    {"app", "app"},
}};

struct CrossRule {
  std::string_view id;
  bool (*included)(const Profile&);
};

// Cross-cutting roles and the traits that call for them.
inline constexpr std::array<CrossRule, 9> CROSS_RULES{{
    {"x-server", [](const Profile& p) { return p.backend || p.accounts || p.monetized || p.multiplayer; }},
    {"x-platform", [](const Profile& p) { return p.backend || p.accounts || p.monetized || p.multiplayer; }},
    {"x-writer", [](const Profile&) { return true; }},
    {"x-analytics", [](const Profile&) { return true; }},
    {"x-release", [](const Profile&) { return true; }},
    {"x-marketing", [](const Profile&) { return true; }},
    {"x-compliance", [](const Profile& p) { return p.monetized || p.accounts; }},
    {"x-monetization", [](const Profile& p) { return p.monetized; }},
    // Multiplayer alone needs servers but no live operations team.
    {"x-liveops", [](const Profile& p) { return p.backend || p.accounts || p.monetized; }},
}};

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> DOM_LBL{{
    {"common", "공통"},
    {"cross", "횡단"},
    {"game", "게임"},
    {"web", "웹"},
    {"app", "앱"},
}};

// The label of a domain key; a key outside DOM_LBL is shown as itself.
std::string_view domain_label(std::string_view domain);

// Role entries for `profile`: common roles, then the platform's, then the cross roles
// its traits call for, each in blueprint order. Throws on a malformed blueprint.
std::vector<RoleEntry> roles_for(const Value& blueprint, const EcosystemMap& ecosystem, const Profile& profile);

// The text of ZEQ_SETUP.md.
std::string build_setup_md(const std::vector<RoleEntry>& roles, std::string_view name, std::string_view platform);

}  // namespace zeq::compiler
