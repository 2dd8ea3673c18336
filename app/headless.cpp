/*
 * Runs one compile without a window. The profile comes from the flags, or from the inferred answer
 * when a description is given; the role summary is printed, and the documents are written only
 * when a target is given.
 */
#include "app/headless.hpp"

#include "compiler/compile.hpp"
#include "compiler/text_file.hpp"
#include "inference/extract.hpp"
#include "inference/infer.hpp"

#include <iostream>

namespace zeq::app {

// One heading line with the role and rule counts, then one line per role with its icon, name, raw
// domain and number of skills.
std::string role_summary(const CompileResult& result) {
  std::string out =
      "직종 " + std::to_string(result.roles.size()) + "개 · 규칙 " + std::to_string(result.rule_count) + "개\n";
  for (const auto& role : result.roles) {
    out += "  " + text_of(role.icon) + " " + text_of(role.name) + " (" + role.domain + ") — " +
           std::to_string(role.skills.size()) + "스킬\n";
  }
  return out;
}

int run_headless(const Options& opts, const std::filesystem::path& data_root) {
  // Built from the flags first; a description replaces all five fields below.
  Profile profile{opts.platform, opts.monetized, opts.accounts, opts.backend, opts.multiplayer};
  std::string name = opts.name;
  if (!opts.describe.empty()) {
    const Value answer = inference::infer_profile(opts.describe);
    // A null answer ends the run with 1 before anything is compiled.
    if (answer.is_null()) {
      std::cout << "codex 추론 실패/없음.\n" << std::flush;
      return 1;
    }
    std::cout << "추론: " << json_compact(answer) << "\n" << std::flush;
    profile = inference::profile_from(answer);
    // A `name` key counts whatever it holds; only a missing one falls back to --name.
    if (const Value* answered = find_key(answer, "name")) name = text_of(*answered);
  }

  const CompileResult result = compiler::compile_env(profile, name, data_root);
  std::cout << role_summary(result) << std::flush;

  // The written file names are joined with ", ", followed by the target exactly as it was typed.
  if (!opts.target.empty()) {
    const std::filesystem::path target = path_from_utf8(opts.target);
    const auto written = compiler::write_env(target, result);
    std::string line = "작성: ";
    for (std::size_t i = 0; i < written.size(); ++i) line += (i ? ", " : "") + written[i];
    std::cout << line << " → " << opts.target << "\n" << std::flush;
  }
  return 0;
}

}  // namespace zeq::app
