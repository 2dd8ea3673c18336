#pragma once
// Child processes: finding a command on the search path and running it with text on
// standard input and both outputs collected, under a time-out.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::platform {

// The executable file that the command `name` stands for along PATH (on Windows also
// with each extension of PATHEXT, so that `codex.cmd` counts for `codex`), or an empty
// path. Directories and files without execute permission do not count. Looks again on
// every call.
std::filesystem::path find_executable(std::string_view name);

enum class RunStatus {
  exited,        // the child ran to its end; its exit code is in `exit_code`
  start_failed,  // no child was started
  timed_out,     // the child (and its process group or job) was killed at the deadline
  failed,        // the run broke down in another way; the child has been killed
};

struct RunResult {
  RunStatus status = RunStatus::start_failed;
  int exit_code = -1;  // for `exited`: the exit status, or 128 + signal number
  std::string out;     // standard output, raw bytes
  std::string err;     // standard error, raw bytes
};

// Starts `exe` with `args` (passed as they are, never through a shell; on Windows a
// .cmd/.bat goes through cmd.exe), without a console window on Windows, inheriting the
// working directory and environment. Writes `input` byte for byte to its standard input
// and closes it; a child that stops reading early loses the rest without an error.
// Standard output and standard error are drained at the same time until the child has
// exited and both are closed. When `timeout` passes first, the child and every process
// it started in its group (a job object on Windows) are killed. Every child is reaped
// before this returns. Throws only std::bad_alloc.
RunResult run_process(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      std::string_view input, std::chrono::milliseconds timeout);

}  // namespace zeq::platform
