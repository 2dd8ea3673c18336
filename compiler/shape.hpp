#pragma once
// Shape checks for the data files: each failure names the file and the field.
#include "compiler/value.hpp"

#include <string>
#include <string_view>

namespace zeq::compiler {

[[noreturn]] void malformed(std::string_view file, const std::string& field, std::string_view what);

// The map under `key`; nullptr when absent. Any other value fails.
const Value* map_field(const Value& parent, std::string_view key, std::string_view file, const std::string& field);

// The list under `key`; absent, "" and {} give the empty list. Null or any other value fails.
const Value& list_field(const Value& parent, std::string_view key, std::string_view file, const std::string& field);

}  // namespace zeq::compiler
