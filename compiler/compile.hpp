#pragma once
// The compile pipeline: data files and a profile in, the three documents out.
#include "compiler/types.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::compiler {

struct EngineType {
  std::string_view platform;
  std::string_view engine;
  std::string_view ptype;
};

inline constexpr std::array<EngineType, 3> PLATFORM_ENGINE{{
    {"game", "unity", "game"},
    {"web", "web", "web"},
    {"app", "flutter", "app"},
}};

// Loads the data under `root` afresh and composes CLAUDE.md, .claude/settings.json and
// ZEQ_SETUP.md for `profile`. Writes nothing; throws when a data file is malformed.
CompileResult compile_env(const Profile& profile, std::string_view name, const std::filesystem::path& root,
                          const Value& preset = nullptr);

// Writes the result's files under `target` (created when missing), keeping the text of
// every replaced file in a ".bak" beside it. Returns the relative paths written.
std::vector<std::string> write_env(const std::filesystem::path& target, const CompileResult& result);

}  // namespace zeq::compiler
