#pragma once
// olvek: our YAML reader. Plain scalars follow the YAML 1.2 core schema (null, booleans,
// integers in decimal, 0o and 0x, floats with .inf and .nan); quoted and block scalars
// are strings. Map key order is kept; a repeated key takes its last value.
#include "compiler/value.hpp"

#include <stdexcept>
#include <string_view>

namespace zeq::olvek {

// Thrown for a document the parser rejects; the message carries line and column.
struct YamlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The value of the one YAML document in `text`; null for an empty document.
Value load_yaml(std::string_view text);

}  // namespace zeq::olvek
