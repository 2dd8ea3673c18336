#pragma once
// The shared plain types of the compile pipeline.
#include "compiler/value.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zeq {

// What drives a compile. Platform is "game", "web" or "app".
struct Profile {
  std::string platform;
  bool monetized = false;
  bool accounts = false;
  bool backend = false;
  bool multiplayer = false;
};

struct SkillEntry {
  Value id;
  Value name;
  std::string verdict;
  std::string target;
};

struct RoleEntry {
  std::string domain;
  Value name;
  Value icon;
  Value rank;
  std::vector<SkillEntry> skills;
};

// Verdict and plugin of one skill, from 40_Skills/registry.yaml ("delegate:plugin@market").
struct Ecosystem {
  std::string verdict;
  std::string target;
};

// Skill id (any data value; a record without id is stored under null) to its ecosystem.
using EcosystemMap = std::map<Value, Ecosystem>;

struct CompileResult {
  std::vector<RoleEntry> roles;
  // Path relative to the target folder ("/" separated) to the file's full text.
  std::vector<std::pair<std::string, std::string>> files;
  std::size_t rule_count = 0;
};

}  // namespace zeq
