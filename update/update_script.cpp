/*
 * Builds the three environment variables that the update batch script reads, each path in native
 * separator form with no trailing separator.
 */
#include "update/update_script.hpp"

#include "compiler/text_file.hpp"

namespace zeq::update {

namespace {

std::string native(std::filesystem::path p) {
  p.make_preferred();
  // A bare root such as "C:\" has no relative path and keeps its separator.
  if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();  // "C:\a\" -> "C:\a"
  return path_text(p);
}

}  // namespace

std::vector<platform::EnvVar> update_script_env(const std::filesystem::path& release_dir,
                                                const std::filesystem::path& program_dir,
                                                const std::filesystem::path& exe_name) {
  return {
      {"ZEQ_UPDATE_RELEASE", native(release_dir)},
      {"ZEQ_UPDATE_PROGRAM", native(program_dir)},
      {"ZEQ_UPDATE_EXE", native(program_dir / exe_name)},
  };
}

}  // namespace zeq::update
