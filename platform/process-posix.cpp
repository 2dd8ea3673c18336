#include "platform/process.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zeq::platform {

namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path find_executable(std::string_view name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) {
    const std::string path(name);
    return is_executable_file(path) ? std::filesystem::path(path) : std::filesystem::path();
  }
  const char* env = std::getenv("PATH");
  const std::string_view search = env ? env : "/bin:/usr/bin";
  std::size_t pos = 0;
  for (;;) {
    const std::size_t colon = search.find(':', pos);
    std::string dir(search.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos));
    if (dir.empty()) dir = ".";  // an empty entry is the current folder
    std::string candidate = dir + (dir.back() == '/' ? "" : "/");
    candidate += name;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) return {};
    pos = colon + 1;
  }
}

namespace {

struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  explicit operator bool() const { return fd >= 0; }
};

// A close-on-exec pipe whose ends are both above the standard descriptors, so that
// the child's dup2 onto 0, 1 and 2 never meets one of its own sources.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return false;
  read_end.fd = p[0];
  write_end.fd = p[1];
  for (Fd* end : {&read_end, &write_end}) {
    if (end->fd > 2) continue;
    const int moved = ::fcntl(end->fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    end->reset();
    end->fd = moved;
  }
  return true;
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A write into a pipe whose reader is gone raises SIGPIPE in the writing thread. We
// block it in this thread only, for the duration of one run, and swallow the signal that
// such a write left pending; the process-wide disposition stays untouched.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  void swallow() {
    if (was_pending_) return;
    const timespec zero{};
    while (sigtimedwait(&set_, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t set_{};
  sigset_t old_{};
  bool was_pending_ = false;
};

// Kills the child's process group and reaps the child unless the run already did.
struct Child {
  pid_t pid = -1;
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid > 0) kill_and_reap();
  }
  int kill_and_reap() {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    return reap(0);
  }
  // waitpid; -2 while still running under WNOHANG.
  int reap(int options) {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid, &status, options)) < 0 && errno == EINTR) {
    }
    if (r == 0) return -2;
    pid = -1;
    if (r < 0) return -1;  // SIGCHLD ignored by the host: the status is gone
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
  }
};

int poll_ms(std::chrono::steady_clock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  bool have_actions = false, have_attr = false;
  SpawnSetup() = default;
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attr) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

RunResult run_process(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      std::string_view input, std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  RunResult result;
  const auto deadline = clock::now() + timeout;

  Fd in_r, in_w, out_r, out_w, err_r, err_w;
  if (!make_pipe(in_r, in_w) || !make_pipe(out_r, out_w) || !make_pipe(err_r, err_w)) return result;

  SpawnSetup setup;
  if (posix_spawn_file_actions_init(&setup.actions) != 0) return result;
  setup.have_actions = true;
  if (posix_spawnattr_init(&setup.attr) != 0) return result;
  setup.have_attr = true;
  posix_spawn_file_actions_adddup2(&setup.actions, in_r.fd, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out_w.fd, 1);
  posix_spawn_file_actions_adddup2(&setup.actions, err_w.fd, 2);
  // Own process group, so that a time-out reaches everything the child started; a
  // clean signal mask and default SIGPIPE whatever this thread has set up.
  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setsigmask(&setup.attr, &empty);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> arg_text;
  arg_text.reserve(args.size() + 1);
  arg_text.push_back(exe.string());
  arg_text.insert(arg_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(arg_text.size() + 1);
  for (auto& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  SigpipeBlock sigpipe;
  Child child;
  pid_t pid = -1;
  if (posix_spawn(&pid, arg_text[0].c_str(), &setup.actions, &setup.attr, argv.data(), environ) != 0) return result;
  child.pid = pid;
  in_r.reset();
  out_w.reset();
  err_w.reset();
  set_nonblocking(in_w.fd);
  set_nonblocking(out_r.fd);
  set_nonblocking(err_r.fd);

  std::size_t written = 0;
  if (input.empty()) in_w.reset();
  char buf[65536];
  const auto drain = [&](Fd& fd, std::string& sink) {
    const ssize_t n = ::read(fd.fd, buf, sizeof buf);
    if (n > 0) sink.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) fd.reset();
  };

  while (in_w || out_r || err_r) {
    const auto left = deadline - clock::now();
    if (left <= clock::duration::zero()) {
      child.kill_and_reap();
      result.status = RunStatus::timed_out;
      return result;
    }
    pollfd fds[3];
    nfds_t n = 0;
    int in_at = -1, out_at = -1, err_at = -1;
    if (in_w) in_at = static_cast<int>(n), fds[n++] = {in_w.fd, POLLOUT, 0};
    if (out_r) out_at = static_cast<int>(n), fds[n++] = {out_r.fd, POLLIN, 0};
    if (err_r) err_at = static_cast<int>(n), fds[n++] = {err_r.fd, POLLIN, 0};
    const int ready = ::poll(fds, n, poll_ms(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      child.kill_and_reap();
      result.status = RunStatus::failed;
      return result;
    }
    if (in_at >= 0 && fds[in_at].revents) {
      const ssize_t w = ::write(in_w.fd, input.data() + written, input.size() - written);
      if (w > 0) {
        written += static_cast<std::size_t>(w);
        if (written == input.size()) in_w.reset();
      } else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        if (errno == EPIPE) sigpipe.swallow();
        in_w.reset();  // the child stopped reading: the rest of the input is dropped
      }
    }
    if (out_at >= 0 && fds[out_at].revents) drain(out_r, result.out);
    if (err_at >= 0 && fds[err_at].revents) drain(err_r, result.err);
  }

  // Both outputs are closed; the child is normally gone by now, but one that closed
  // them early still gets until the deadline.
  for (auto pause = std::chrono::milliseconds(1);;) {
    const int code = child.reap(WNOHANG);
    if (code != -2) {
      result.status = RunStatus::exited;
      result.exit_code = code;
      return result;
    }
    const auto left = deadline - clock::now();
    if (left <= clock::duration::zero()) {
      child.kill_and_reap();
      result.status = RunStatus::timed_out;
      return result;
    }
    std::this_thread::sleep_for(std::min<clock::duration>(pause, left));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace zeq::platform
