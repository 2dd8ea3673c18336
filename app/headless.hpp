#pragma once
#include "app/cli.hpp"
#include "compiler/types.hpp"

#include <filesystem>
#include <string>

namespace zeq::app {

// "직종 N개 · 규칙 M개" and one line per role with its raw domain key.
std::string role_summary(const CompileResult& result);

// The headless run: compile the profile of the flags (or, with --describe, of the
// inferred answer), print the role summary and, with --target, write the documents.
// Returns the exit code; compile and write failures propagate as exceptions.
int run_headless(const Options& opts, const std::filesystem::path& data_root);

}  // namespace zeq::app
