#include "compiler/loader.hpp"

#include "compiler/olvek.hpp"
#include "compiler/roles.hpp"
#include "compiler/rules.hpp"
#include "compiler/shape.hpp"
#include "compiler/text_file.hpp"

#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace zeq::compiler {

namespace fs = std::filesystem;

Value parse_json_file(std::string_view text, std::string_view shown) {
  // nlohmann skips a byte-order mark silently; the data files must not carry one.
  if (text.starts_with("\xEF\xBB\xBF"))
    throw std::runtime_error(std::string(shown) + ": 바이트 순서 표시(BOM)가 있습니다 — BOM 없는 UTF-8로 저장하세요");
  try {
    return Value::parse(text);
  } catch (const Value::parse_error& e) {
    throw std::runtime_error(std::string(shown) + ": JSON 문법 오류 (바이트 위치 " + std::to_string(e.byte) +
                             "): " + e.what());
  }
}

namespace {

// The top-level map of a YAML data file; an empty document counts as an empty map.
// load_yaml of the exact text it was given last time for the same file. The YAML scanner
// reads only about 10 MB/s, and the window compiles on every preview; the file itself is
// still read on every compile, so an edit shows at once.
Value parse_yaml_memo(const fs::path& path, std::string text) {
  struct Parsed {
    std::string text;
    Value doc;
  };
  static std::mutex lock;
  static std::map<fs::path, Parsed> last;
  {
    std::lock_guard guard(lock);
    if (auto it = last.find(path); it != last.end() && it->second.text == text) return it->second.doc;
  }
  Value doc = olvek::load_yaml(text);
  std::lock_guard guard(lock);
  last.insert_or_assign(path, Parsed{std::move(text), doc});
  return doc;
}

Value load_yaml_map(const fs::path& root, std::string_view file) {
  Value doc;
  try {
    doc = parse_yaml_memo(root / file, read_text_file(root / file, file));
  } catch (const olvek::YamlError& e) {
    throw std::runtime_error(std::string(file) + ": " + e.what());
  }
  if (!truthy(doc) && !doc.is_number() && !doc.is_boolean()) return Value::object();
  if (!doc.is_object())
    throw std::runtime_error(std::string(file) + ": 최상위가 맵이어야 합니다 (지금: " + doc.type_name() + ")");
  return doc;
}

// The list under `key`, every element a map.
Value list_of_maps(const Value& doc, std::string_view key, std::string_view file) {
  const Value& list = list_field(doc, key, file, std::string(key));
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!list[i].is_object())
      malformed(file, std::string(key) + "[" + std::to_string(i) + "]",
                "맵이어야 합니다 (지금: " + std::string(list[i].type_name()) + ")");
  return list;
}

}  // namespace

EcosystemMap ecosystem_map(const Value& skills) {
  EcosystemMap map;
  for (const Value& record : skills) {
    const Value eco = get(record, "ecosystem");
    if (!truthy(eco)) continue;
    const std::string text = text_of(eco);
    const auto colon = text.find(':');
    Ecosystem entry{text.substr(0, colon), colon == std::string::npos ? std::string() : text.substr(colon + 1)};
    map.insert_or_assign(get(record, "id"), std::move(entry));
  }
  return map;
}

LoadedData _load(const fs::path& root) {
  LoadedData data;
  data.blueprint = parse_json_file(read_text_file(root / ROLES_FILE, ROLES_FILE), ROLES_FILE);
  if (!data.blueprint.is_object())
    throw std::runtime_error(std::string(ROLES_FILE) +
                             ": 최상위가 맵이어야 합니다 (지금: " + data.blueprint.type_name() + ")");
  data.rules = list_of_maps(load_yaml_map(root, RULES_FILE), "rules", RULES_FILE);
  data.atoms = list_of_maps(load_yaml_map(root, ATOMS_FILE), "atoms", ATOMS_FILE);
  std::error_code ec;
  if (fs::exists(root / REGISTRY_FILE, ec))
    data.ecosystem = ecosystem_map(list_of_maps(load_yaml_map(root, REGISTRY_FILE), "skills", REGISTRY_FILE));
  return data;
}

}  // namespace zeq::compiler
