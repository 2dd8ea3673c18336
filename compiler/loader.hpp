#pragma once
// Reading the four data files under the data root.
#include "compiler/types.hpp"

#include <filesystem>
#include <string_view>

namespace zeq::compiler {

inline constexpr std::string_view REGISTRY_FILE = "40_Skills/registry.yaml";

struct LoadedData {
  Value blueprint;  // config/roles.json, a map
  Value rules;      // the list under `rules` of config/rules.yaml
  Value atoms;      // the list under `atoms` of config/settings-atoms.yaml
  EcosystemMap ecosystem;
};

// Reads and checks every data file afresh. Throws std::runtime_error naming the file
// (and the field) that is missing or malformed. The registry file is optional.
LoadedData _load(const std::filesystem::path& root);

// JSON text of a data file; a byte-order mark or a syntax error fails naming `shown`.
Value parse_json_file(std::string_view text, std::string_view shown);

// Ecosystem map from the `skills` records: "verdict:target" split at the first colon.
EcosystemMap ecosystem_map(const Value& skills);

}  // namespace zeq::compiler
