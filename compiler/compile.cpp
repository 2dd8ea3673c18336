/*
 * Builds a project's three environment documents from the data root and writes them into a target
 * folder. compile_env loads every data file afresh through _load and derives the role list from
 * the blueprint and ecosystem map. It then looks up the engine and ptype for the profile's
 * platform, selects rules with them and composes the documents in a fixed order: CLAUDE.md,
 * .claude/settings.json, ZEQ_SETUP.md. write_env takes that result and writes each file in the
 * same order.
 */
#include "compiler/compile.hpp"

#include "compiler/loader.hpp"
#include "compiler/roles.hpp"
#include "compiler/rules.hpp"
#include "compiler/text_file.hpp"

#include <stdexcept>
#include <system_error>

namespace zeq::compiler {

namespace fs = std::filesystem;

CompileResult compile_env(const Profile& profile, std::string_view name, const fs::path& root, const Value& preset) {
  const LoadedData data = _load(root);
  CompileResult result;
  // roles_for runs before the engine lookup, so an unknown platform is reported by its own
  // platform check, with the same message.
  result.roles = roles_for(data.blueprint, data.ecosystem, profile);

  const EngineType* et = nullptr;
  for (const auto& row : PLATFORM_ENGINE)
    if (row.platform == profile.platform) et = &row;
  if (!et) throw std::runtime_error("알 수 없는 플랫폼: " + profile.platform);

  const auto selected = select_rules(data.rules, et->engine, et->ptype, preset);
  result.files.emplace_back("CLAUDE.md", compile_claude_md(selected, name, et->engine, et->ptype));
  result.files.emplace_back(".claude/settings.json", compile_settings(data.atoms, profile.platform));
  result.files.emplace_back("ZEQ_SETUP.md", build_setup_md(result.roles, name, profile.platform));
  result.rule_count = selected.size();
  return result;
}

std::vector<std::string> write_env(const fs::path& target, const CompileResult& result) {
  std::vector<std::string> written;
  for (const auto& [relative, text] : result.files) {
    const fs::path file = target / path_from_utf8(relative);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
      throw std::runtime_error(path_text(file.parent_path()) + ": 폴더를 만들 수 없습니다 (" + ec.message() + ")");
    // An existence check that fails counts as no file. The old text is read before the backup is
    // written, so unreadable text throws before any ".bak" or new file for this entry appears;
    // files written earlier in the loop stay written.
    if (fs::exists(file, ec)) {
      fs::path backup = file;
      backup += ".bak";
      write_text_file(backup, read_text_file(file, path_text(file)));
    }
    write_text_file(file, text);
    written.push_back(relative);
  }
  return written;
}

}  // namespace zeq::compiler
