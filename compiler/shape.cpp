/*
 * Shape checks that turn a wrong type into a std::runtime_error whose message reads "file: field:
 * what", the prefix callers and tests match on.
 */
#include "compiler/shape.hpp"

#include <stdexcept>

namespace zeq::compiler {

void malformed(std::string_view file, const std::string& field, std::string_view what) {
  throw std::runtime_error(std::string(file) + ": " + field + ": " + std::string(what));
}

const Value* map_field(const Value& parent, std::string_view key, std::string_view file, const std::string& field) {
  const Value* v = find_key(parent, key);
  if (v && !v->is_object()) malformed(file, field, "맵이어야 합니다 (지금: " + std::string(v->type_name()) + ")");
  return v;
}

const Value& list_field(const Value& parent, std::string_view key, std::string_view file, const std::string& field) {
  static const Value empty_list = Value::array();
  const Value* v = find_key(parent, key);
  // Absent, an empty map and the empty string all give one static empty list, whose reference
  // outlives the call; null falls through and fails.
  if (!v || (v->is_object() && v->empty()) || is_word(*v, "")) return empty_list;
  if (!v->is_array()) malformed(file, field, "목록이어야 합니다 (지금: " + std::string(v->type_name()) + ")");
  return *v;
}

}  // namespace zeq::compiler
