/*
 * Selects rule records for an engine, project type and optional preset, renders them as the
 * CLAUDE.md text, and turns deny atoms into the settings JSON. compile_claude_md groups rules into
 * sections by category, orders sections by CATEGORY_ORDER and rules by severity and id, writes the
 * lines, then trims trailing white space from the whole text. select_rules returns pointers into
 * the parsed rules list, so that list must outlive the selection passed to compile_claude_md.
 * Shape errors go through malformed with RULES_FILE or ATOMS_FILE and a field path.
 */
#include "compiler/rules.hpp"

#include "compiler/shape.hpp"

#include <algorithm>

namespace zeq::compiler {

namespace {

// Field path of the i-th record for error messages: list "rules" and i 2 give rules[2].
std::string record_field(std::string_view list, std::size_t i) {
  return std::string(list) + "[" + std::to_string(i) + "]";
}

// Python's str.isspace for the code points that can end a document.
std::size_t trailing_space_start(const std::string& s) {
  // Walks back from the end over whole white-space characters and returns the length that remains;
  // an all-space text gives 0.
  std::size_t end = s.size();
  for (;;) {
    if (end == 0) return 0;
    const auto c = static_cast<unsigned char>(s[end - 1]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) {
      --end;
      continue;
    }
    // Multi-byte spaces: U+0085, U+00A0, U+1680, U+2000-200A, U+2028, U+2029, U+202F,
    // U+205F, U+3000.
    const auto tail = [&](std::string_view bytes) {
      // True when the text up to the current end finishes with these exact bytes; the size check
      // keeps substr in range.
      return end >= bytes.size() && std::string_view(s).substr(end - bytes.size(), bytes.size()) == bytes;
    };
    if (tail("\xC2\x85") || tail("\xC2\xA0")) {
      end -= 2;
      continue;
    }
    // The three-byte characters sharing the lead bytes E2 80 are told apart by their last byte
    // alone.
    if (end >= 3 && static_cast<unsigned char>(s[end - 3]) == 0xE2 && static_cast<unsigned char>(s[end - 2]) == 0x80) {
      const auto last = static_cast<unsigned char>(s[end - 1]);
      if ((last >= 0x80 && last <= 0x8A) || last == 0xA8 || last == 0xA9 || last == 0xAF) {
        end -= 3;
        continue;
      }
    }
    if (tail("\xE1\x9A\x80") || tail("\xE2\x81\x9F") || tail("\xE3\x80\x80")) {
      end -= 3;
      continue;
    }
    // Any other byte, a lone continuation byte included, stops the trim.
    return end;
  }
}

void append_detail(std::vector<std::string>& lines, const Value& detail) {
  // An empty piece becomes a truly empty line, so blank detail lines carry no two-space indent.
  const auto piece = [&](const std::string& text) { lines.push_back(text.empty() ? std::string() : "  " + text); };
  if (detail.is_array()) {
    // A list gives one line per element, falsy ones blank; an element holding newlines is not
    // split, so only its first line is indented.
    for (const auto& element : detail) piece(truthy(element) ? text_of(element) : std::string());
    return;
  }
  std::string text = text_of(detail);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    piece(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

struct Section {
  Value key;
  std::vector<const Value*> rules;
};

std::string label_of(const Value& key) {
  for (const auto& [k, label] : CAT_LBL)
    if (is_word(key, k)) return std::string(label);
  // A key outside CAT_LBL is shown as its own text, so 7 becomes "7".
  return text_of(key);
}

int known_position(const Value& key) {
  for (std::size_t i = 0; i < CATEGORY_ORDER.size(); ++i)
    if (is_word(key, CATEGORY_ORDER[i])) return static_cast<int>(i);
  // Unknown keys share the position past the table, so the stable sort puts them after all known
  // ones in first-met order.
  return static_cast<int>(CATEGORY_ORDER.size());
}

}  // namespace

bool _match(const Value& v, std::string_view want) {
  if (v.is_array()) {
    // An array matches when any element is exactly "any" or want; an empty array never matches.
    return std::any_of(v.begin(), v.end(), [&](const Value& e) { return is_word(e, "any") || is_word(e, want); });
  }
  return is_word(v, "any") || is_word(v, want);
}

std::vector<const Value*> select_rules(const Value& rules, std::string_view engine, std::string_view ptype,
                                       const Value& preset) {
  std::vector<const Value*> selected;
  if (!rules.is_array()) malformed(RULES_FILE, "rules", "목록이어야 합니다");
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const Value& rule = rules[i];
    if (!rule.is_object()) malformed(RULES_FILE, record_field("rules", i), "규칙 레코드는 맵이어야 합니다");
    const Value rule_preset = get(rule, "preset");
    // A falsy preset (false, 0, null, "") counts as none; with the default null preset every
    // truthy preset differs and is skipped.
    if (truthy(rule_preset) && rule_preset != preset) continue;
    const Value level = get(rule, "level");
    // User rules are kept whatever their engine and ptype; project rules need both to match, an
    // absent field defaulting to "any". Any other level, "User" or none included, is dropped.
    if (is_word(level, "user") || (is_word(level, "project") && _match(get(rule, "engine", "any"), engine) &&
                                   _match(get(rule, "ptype", "any"), ptype))) {
      selected.push_back(&rule);
    }
  }
  return selected;
}

std::string compile_claude_md(const std::vector<const Value*>& selected, std::string_view name, std::string_view engine,
                              std::string_view ptype) {
  std::vector<Section> sections;
  for (const Value* rule : selected) {
    Value key = get(*rule, "category", "workflow");
    if (key.is_array() || key.is_object())
      malformed(RULES_FILE, "rules[].category", "범주는 목록이나 맵일 수 없습니다 (지금: " + text_of(key) + ")");
    // Linear search keeps sections in the order their first rule was met, which the stable sort
    // relies on for unknown categories.
    auto it = std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return s.key == key; });
    if (it == sections.end())
      sections.push_back({std::move(key), {rule}});
    else
      it->rules.push_back(rule);
  }
  // Known categories in table order, then the others as first met.
  std::stable_sort(sections.begin(), sections.end(),
                   [](const Section& a, const Section& b) { return known_position(a.key) < known_position(b.key); });

  std::vector<std::string> lines;
  lines.push_back("# CLAUDE.md — " + std::string(name));
  lines.emplace_back();
  lines.push_back("> ZEQ 자동 생성 (engine=" + std::string(engine) + ", ptype=" + std::string(ptype) + ", 규칙 " +
                  std::to_string(selected.size()) + "개).");
  lines.emplace_back();

  for (auto& section : sections) {
    // Mandatory first, then by id as text; ids that are not text compare by their text.
    struct Keyed {
      bool optional;
      std::string id;
      const Value* rule;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(section.rules.size());
    for (const Value* rule : section.rules)
      keyed.push_back({!is_word(get(*rule, "severity"), "must"), text_of(get(*rule, "id", "")), rule});
    // Being stable, the sort keeps rules with equal severity and id in selection order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.optional != b.optional) return !a.optional;
      return a.id < b.id;  // byte order of UTF-8 is code-point order
    });

    lines.push_back("## " + label_of(section.key));
    lines.emplace_back();
    for (const auto& [optional, id, rule] : keyed) {
      lines.push_back(std::string("- ") + (optional ? "[권장]" : "**[필수]**") + " " + text_of(get(*rule, "rule", "")));
      if (const Value why = get(*rule, "why"); truthy(why)) lines.push_back("  - 이유: " + text_of(why));
      if (const Value detail = get(*rule, "detail"); truthy(detail)) {
        lines.emplace_back();
        append_detail(lines, detail);
        lines.emplace_back();
      }
    }
    lines.emplace_back();
  }

  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text.push_back('\n');
    text += lines[i];
  }
  // Trimming the whole text removes the last section's trailing blank lines and any white space
  // ending its last line before one newline is added; with no rules the text ends after the
  // summary line.
  text.resize(trailing_space_start(text));
  text.push_back('\n');
  return text;
}

std::string compile_settings(const Value& atoms, std::string_view scope) {
  if (!atoms.is_array()) malformed(ATOMS_FILE, "atoms", "목록이어야 합니다");
  Value deny = Value::array();
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const Value& atom = atoms[i];
    if (!atom.is_object()) malformed(ATOMS_FILE, record_field("atoms", i), "설정 원자는 맵이어야 합니다");
    // Kind must be exactly "deny"; duplicate values are kept in file order.
    if (!is_word(get(atom, "kind"), "deny")) continue;
    Value value = get(atom, "value");
    if (!truthy(value)) continue;
    // An explicit null or a list scope matches neither "any" nor the platform, so such atoms are
    // dropped.
    const Value atom_scope = get(atom, "scope", "any");
    if (is_word(atom_scope, "any") || is_word(atom_scope, scope)) deny.push_back(std::move(value));
  }
  // No deny values gives an empty object rather than an empty permissions list.
  if (deny.empty()) return "{}\n";
  Value settings = Value::object();
  settings["permissions"]["deny"] = std::move(deny);
  return json_indented(settings, 2) + "\n";
}

}  // namespace zeq::compiler
