#pragma once
// Test support: a temporary folder that stands alone on PATH and holds fake `codex` /
// `claude` scripts. Each script records its arguments (one per line) and its standard
// input beside itself, so a test can compare the exact command line and prompt bytes.
#include "tests/test_files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace zeq::inference::testing {

namespace fs = std::filesystem;

using zeq::testing::read_file;
using zeq::testing::write_file;

// What every fake tool does first; `$here` is its folder, `$me` its name.
inline constexpr std::string_view TOOL_PROLOGUE =
    "#!/bin/sh\n"
    "PATH=/usr/bin:/bin\n"
    "here=$(dirname \"$0\")\n"
    "me=$(basename \"$0\")\n"
    "printf '%s\\n' \"$@\" > \"$here/$me.args\"\n";

// Records standard input; most tools do this before anything else.
inline constexpr std::string_view READ_STDIN = "cat > \"$here/$me.stdin\"\n";

class FakeTools : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = zeq::testing::make_temp_dir("zeq-infer-");
    tools_ = root_ / "tools";
    fs::create_directory(tools_);
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    ::setenv("PATH", tools_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_path_)
      ::setenv("PATH", saved_path_->c_str(), 1);
    else
      ::unsetenv("PATH");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A fake tool that records its arguments, then runs `body` (shell).
  void tool(const std::string& name, std::string_view body) {
    const fs::path path = tools_ / name;
    write_file(path, std::string(TOOL_PROLOGUE) + std::string(body));
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  // A fake tool that records its arguments and standard input, then prints `out`.
  void answering_tool(const std::string& name, std::string_view out) {
    tool(name, std::string(READ_STDIN) + "cat <<'EOF'\n" + std::string(out) + "\nEOF\n");
  }

  std::optional<std::string> args_of(const std::string& name) const { return read_file(tools_ / (name + ".args")); }
  std::optional<std::string> stdin_of(const std::string& name) const { return read_file(tools_ / (name + ".stdin")); }

  fs::path root_, tools_;
  std::optional<std::string> saved_path_;
};

}  // namespace zeq::inference::testing
