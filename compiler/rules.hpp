#pragma once
// Rule selection, the rules document CLAUDE.md and the permission settings
// .claude/settings.json.
#include "compiler/value.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeq::compiler {

inline constexpr std::string_view RULES_FILE = "config/rules.yaml";
inline constexpr std::string_view ATOMS_FILE = "config/settings-atoms.yaml";

// Section order of CLAUDE.md.
inline constexpr std::array<std::string_view, 8> CATEGORY_ORDER{
    "safety", "forbidden", "process", "naming", "coding-style", "tooling", "response-style", "workflow",
};

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> CAT_LBL{{
    {"safety", "안전"},
    {"forbidden", "금지 사항"},
    {"process", "작업 방식"},
    {"naming", "네이밍"},
    {"coding-style", "코딩 스타일"},
    {"tooling", "도구"},
    {"response-style", "응답 스타일"},
    {"workflow", "워크플로우"},
}};

// Does a rule's `engine` or `ptype` value admit `want`? A list matches when it holds
// "any" or `want`; any other value when it is exactly "any" or `want`.
bool _match(const Value& v, std::string_view want);

// The rule records that apply, in file order (pointers into `rules`). Records tied to a
// preset other than `preset` are left out; with no preset, every preset record is.
std::vector<const Value*> select_rules(const Value& rules, std::string_view engine, std::string_view ptype,
                                       const Value& preset = nullptr);

// The text of CLAUDE.md for the selected rules.
std::string compile_claude_md(const std::vector<const Value*>& selected, std::string_view name, std::string_view engine,
                              std::string_view ptype);

// The text of .claude/settings.json: the deny atoms for `scope` (a platform).
std::string compile_settings(const Value& atoms, std::string_view scope);

}  // namespace zeq::compiler
