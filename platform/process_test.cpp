/*
 * Tests run_process and find_executable on a POSIX system by writing small shell scripts into a
 * fresh temporary directory, running them, and checking the status, exit code, captured output and
 * the files each script leaves behind. Every script changes into its own directory first, so
 * relative files such as `args`, `input`, `got` and `grandchild` land where read() looks for them.
 * The cases cover byte-exact arguments and input, draining both outputs at once, a child that
 * closes its input early without leaving a SIGPIPE behind, killing a whole process group at the
 * deadline, refusing to start a non-executable, keeping pipe descriptors out of the child, and the
 * PATH search.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace zeq::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives each test its own directory under the system temporary folder, removed with everything in
// it after the test.
class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must sit in a writable
    // buffer; a null result stops the test before dir_ is set.
    std::string tmpl = (fs::temp_directory_path() / "zeq-process-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // The fixed PATH makes the tools a script finds independent of the caller's environment. The
  // default perms give the owner read, write and execute; passing read and write only produces a
  // script that cannot be started.
  fs::path script(const std::string& name, const std::string& body, fs::perms perms = fs::perms::owner_all) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\nPATH=/usr/bin:/bin\ncd \"$(dirname \"$0\")\"\n" << body;
    fs::permissions(path, perms);
    return path;
  }
  std::optional<std::string> read(const std::string& name) const {
    // An absent file gives nullopt, so a test can tell a file that was never written from an empty
    // one.
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(Process, ArgumentsAndInputArriveUnchanged) {
  // printf '%s\0' ends every argument with a NUL, so empty arguments and arguments containing
  // spaces stay distinguishable; expected_args below is built the same way.
  const auto exe = script("echoer", "printf '%s\\0' \"$@\" > args\ncat > input\necho out; echo err >&2\nexit 7\n");
  // Text a shell would expand, split or glob, an empty argument, a lone backslash and non-ASCII
  // text; each must reach the child exactly as given.
  const std::vector<std::string> args = {"a b", "", "$HOME", "*", "'q'", "\"dq\"", "x;y|z", "\\", "한글", "-"};
  // The explicit length of 15 keeps the embedded NUL and everything after it; constructing from
  // the literal alone would stop at the NUL.
  const std::string input("line\r\nnul\0byte\n", 15);

  const RunResult run = run_process(exe, args, input, 30s);
  EXPECT_EQ(run.status, RunStatus::exited);
  EXPECT_EQ(run.exit_code, 7);
  EXPECT_EQ(run.out, "out\n");
  EXPECT_EQ(run.err, "err\n");
  std::string expected_args;
  for (const auto& a : args) expected_args += a + '\0';
  EXPECT_EQ(read("args"), expected_args);
  EXPECT_EQ(read("input"), input);
}

// Each pass writes 1048576 bytes of 'o' to stdout and then the same amount of 'e' to stderr, eight
// times, so each stream totals 8u << 20 bytes, far more than a pipe buffer holds.
TEST_F(Process, BothOutputsDrainTogether) {
  // Alternating large writes block unless both pipes are read at the same time.
  const auto exe = script("noisy",
                          "i=0\nwhile [ $i -lt 8 ]; do\n"
                          "  head -c 1048576 /dev/zero | tr '\\0' o\n"
                          "  head -c 1048576 /dev/zero | tr '\\0' e >&2\n"
                          "  i=$((i+1))\ndone\n");
  const RunResult run = run_process(exe, {}, "", 60s);
  EXPECT_EQ(run.status, RunStatus::exited);
  EXPECT_EQ(run.out, std::string(8u << 20, 'o'));
  EXPECT_EQ(run.err, std::string(8u << 20, 'e'));
}

TEST_F(Process, ChildThatStopsReadingLosesTheRestQuietly) {
  // head reads ten bytes and exits, leaving nearly all of the 8 MiB input unwritten, so the writer
  // meets a closed pipe.
  const auto exe = script("short", "head -c 10 > got\necho read\n");
  sigset_t before, after;
  // The mask is recorded before the run so it can be compared with the mask afterwards.
  pthread_sigmask(SIG_SETMASK, nullptr, &before);

  const RunResult run = run_process(exe, {}, std::string(8u << 20, 'i'), 30s);
  EXPECT_EQ(run.status, RunStatus::exited);
  EXPECT_EQ(run.out, "read\n");
  EXPECT_EQ(read("got"), "iiiiiiiiii");

  // The calling thread's signal mask is as it was, and no SIGPIPE is left pending.
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  // Only SIGPIPE membership is compared, so the check holds whether or not the test process
  // blocked SIGPIPE to begin with.
  EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

// Polls /proc/<pid>/stat up to 200 times, 10 ms apart (about two seconds). A process counts as
// gone when the file cannot be read or its state is Z. rfind is used because the command name
// inside the parentheses may itself contain ')'; the state letter sits two characters after the
// last ')', past one space.
bool process_gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const auto paren = stat.rfind(')');
    if (!in || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST_F(Process, TimeOutKillsTheWholeGroup) {
  struct Case {
    const char* what;
    std::string body;
  };
  // Each body records the pid of a background sleep in `grandchild`, and in every case that sleep
  // still holds or has held the pipes when the deadline passes.
  const Case cases[] = {
      {"sleeping child with a grandchild holding the pipes", "sleep 60 &\necho $! > grandchild\nsleep 60\n"},
      {"child that closed its outputs and sleeps", "sleep 60 > /dev/null 2>&1 &\necho $! > grandchild\n"
                                                    "exec >&- 2>&-\nsleep 60\n"},
      {"child that exits while a grandchild keeps the pipes", "sleep 60 &\necho $! > grandchild\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto exe = script("sleeper", c.body);
    const auto start = std::chrono::steady_clock::now();
    // Every case sleeps for 60 s, so only the 500 ms deadline can end the run.
    const RunResult run = run_process(exe, {}, "input", 500ms);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, RunStatus::timed_out);
    // The run must last at least the time-out and finish far sooner than the 60 s sleeps, so the
    // kill has to cover the grandchild as well.
    EXPECT_GE(took, 500ms);
    EXPECT_LT(took, 10s);
    const auto pid = read("grandchild");
    ASSERT_TRUE(pid);
    EXPECT_TRUE(process_gone(std::stoi(*pid)));
  }
}

TEST_F(Process, NothingStartsWithoutAnExecutable) {
  // A file with a shebang but no execute permission.
  const auto plain = script("plain", "echo hi\n", fs::perms::owner_read | fs::perms::owner_write);
  // A missing path, a non-executable file and a directory must each report start_failed.
  EXPECT_EQ(run_process(dir_ / "missing", {}, "", 5s).status, RunStatus::start_failed);
  EXPECT_EQ(run_process(plain, {}, "", 5s).status, RunStatus::start_failed);
  EXPECT_EQ(run_process(dir_, {}, "", 5s).status, RunStatus::start_failed);
}

// Our pipe ends are close-on-exec: the child sees only 0, 1 and 2 of them, plus what the
// test process itself left inheritable.
TEST_F(Process, NoPipeEndLeaksIntoTheChild) {
  // ls lists the descriptors it holds itself, which includes the one it opens to read
  // /proc/self/fd.
  const RunResult run = run_process("/bin/ls", {"-1", "/proc/self/fd"}, "", 30s);
  ASSERT_EQ(run.status, RunStatus::exited);
  std::istringstream lines(run.out);
  std::set<int> fds;
  for (std::string line; std::getline(lines, line);) fds.insert(std::stoi(line));
  EXPECT_TRUE(fds.contains(0) && fds.contains(1) && fds.contains(2));
  int unexplained = 0;
  for (int fd : fds) {
    if (fd <= 2) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    // A child descriptor that is not open in the test process, or is close-on-exec there, cannot
    // have been inherited from the test process.
    if (flags < 0 || (flags & FD_CLOEXEC)) ++unexplained;  // at most ls's own directory handle
  }
  EXPECT_LE(unexplained, 1);
}

// c holds a directory named like the tool, a holds a non-executable file, and b holds the
// executable one.
TEST_F(Process, FindExecutableWalksPath) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  fs::create_directories(dir_ / "c" / "tool");  // a folder named like the tool
  std::ofstream(dir_ / "a" / "tool") << "#!/bin/sh\n";  // not executable
  std::ofstream(dir_ / "b" / "tool") << "#!/bin/sh\n";
  fs::permissions(dir_ / "b" / "tool", fs::perms::owner_all);

  const char* saved = std::getenv("PATH");
  const std::string saved_path = saved ? saved : "";
  // PATH is set only for the single lookup and then set back to its saved text.
  const auto with_path = [&](const std::string& path, std::string_view name) {
    ::setenv("PATH", path.c_str(), 1);
    auto found = find_executable(name);
    ::setenv("PATH", saved_path.c_str(), 1);
    return found;
  };
  const std::string a = (dir_ / "a").string(), b = (dir_ / "b").string(), c = (dir_ / "c").string();
  // The directory in c and the non-executable file in a are both skipped, so the search goes on to
  // b.
  EXPECT_EQ(with_path(c + ":" + a + ":" + b, "tool"), dir_ / "b" / "tool");
  // A trailing slash on a PATH entry still finds the tool.
  EXPECT_EQ(with_path(b + "/:" + a, "tool"), dir_ / "b" / "tool");
  // With no usable candidate, an unknown name, or an empty name, the result is an empty path.
  EXPECT_EQ(with_path(c + ":" + a, "tool"), fs::path());
  EXPECT_EQ(with_path(b, "other"), fs::path());
  EXPECT_EQ(with_path(b, ""), fs::path());
}

}  // namespace
}  // namespace zeq::platform
