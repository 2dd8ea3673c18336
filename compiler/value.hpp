#pragma once
// The data value shared by every module: parsed JSON and YAML, assistant answers,
// manifests. Fields are read with get-with-default; truthiness, key-word comparison
// and the text of a value are each defined once, here.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace zeq {

using Value = nlohmann::ordered_json;

// The value under `key` when `v` is a map holding it (a present null stays null);
// otherwise `def`.
Value get(const Value& v, std::string_view key, Value def = nullptr);

// Pointer to the value under `key`, or nullptr when `v` is no map or lacks the key.
const Value* find_key(const Value& v, std::string_view key);

// null, false, zero, "" and empty lists and maps are false; everything else is true.
bool truthy(const Value& v);

// Exact, case-sensitive comparison of a value with a key word; only strings can match.
bool is_word(const Value& v, std::string_view word);

// A value put into a text: strings unchanged, integers as digits, other numbers as the
// shortest round-trip decimal ("0.3", "10.0", "1e+16"), anything else as compact JSON.
std::string text_of(const Value& v);

// The shortest decimal that reads back as `d`, always with a point or an exponent:
// 0.1 -> "0.1", 10.0 -> "10.0", 1e16 -> "1e+16", 1e-5 -> "1e-05".
std::string float_text(double d);

// JSON text with ", " between items and ": " after keys, all on one line.
std::string json_compact(const Value& v);

// JSON text indented by `indent` spaces per level; no line ends in a space.
std::string json_indented(const Value& v, int indent = 2);

// Appends `s` as a JSON string: only the escapes JSON requires, lower-case \u00xx,
// the solidus and non-ASCII characters unescaped.
void append_json_string(std::string& out, std::string_view s);

}  // namespace zeq
