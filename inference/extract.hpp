#pragma once
// Pulling the assistant's answer out of free text, testing it, and turning it into a
// profile.
#include "compiler/types.hpp"

#include <string_view>

namespace zeq::inference {

// The last `{...}` stretch opened at brace depth 0 that parses as JSON (always a map),
// or null when none does. Braces inside JSON strings count like any others.
Value _last_json(std::string_view text);

// A non-empty map whose `platform` is exactly "game", "web" or "app".
bool is_inferred_profile(const Value& v);

// The profile an answer stands for: its platform ("web" when missing) and each flag
// as the truthiness of the answer's field.
Profile profile_from(const Value& v);

}  // namespace zeq::inference
