#pragma once
// End-to-end support: a program folder of zeq-env made in a temporary folder from the
// built executable and the test's own data files, and a way to run it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/test_files.hpp"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace zeq::testing {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `exe` with `args` in `cwd`; `env` entries ("NAME=value") replace or extend the
// environment. Standard input is empty.
inline RunResult run_program(const fs::path& exe, const std::vector<std::string>& args, const fs::path& cwd,
                             const std::vector<std::string>& env = {}) {
  const fs::path out_file = cwd / ".run-stdout", err_file = cwd / ".run-stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());

  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& mine : env)
      if (entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1)) replaced = true;
    if (!replaced) envs.push_back(entry);
  }
  envs.insert(envs.end(), env.begin(), env.end());

  std::vector<std::string> argv_s = {exe.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  RunResult r;
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = file_bytes(out_file);
  r.err = file_bytes(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  return r;
}

// zeq-env with its marker and a copy of `data` (a folder holding config/ and 40_Skills/).
inline fs::path make_program_folder(const fs::path& dir, const fs::path& exe, const fs::path& data) {
  fs::create_directories(dir);
  fs::copy_file(exe, dir / "zeq-env", fs::copy_options::overwrite_existing);
  write_file(dir / "zeq-env.packaged", "packaged\n");
  fs::copy(data, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return dir / "zeq-env";
}

}  // namespace zeq::testing
