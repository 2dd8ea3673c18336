#include "platform/process.hpp"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <new>

namespace zeq::platform {

namespace {

std::wstring widen(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::wstring env_var(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(got < n ? got : 0);
  return value;
}

std::wstring lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::vector<std::wstring> split(const std::wstring& s, wchar_t sep) {
  std::vector<std::wstring> parts;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = s.find(sep, pos);
    std::wstring part = s.substr(pos, at == std::wstring::npos ? std::wstring::npos : at - pos);
    // PATH entries may be quoted to hold a semicolon.
    part.erase(std::remove(part.begin(), part.end(), L'"'), part.end());
    if (!part.empty()) parts.push_back(std::move(part));
    if (at == std::wstring::npos) return parts;
    pos = at + 1;
  }
}

bool is_file(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::filesystem::path find_executable(std::string_view name) {
  if (name.empty()) return {};
  const std::wstring wname = widen(name);
  std::wstring pathext = env_var(L"PATHEXT");
  if (pathext.empty()) pathext = L".COM;.EXE;.BAT;.CMD";
  const std::vector<std::wstring> exts = split(pathext, L';');

  // A name that already ends in an executable extension is tried as it is; otherwise
  // only with each extension appended, as the command interpreter does.
  const std::wstring lname = lower(wname);
  bool has_ext = false;
  for (const auto& ext : exts) {
    const std::wstring lext = lower(ext);
    if (lname.size() > lext.size() && lname.compare(lname.size() - lext.size(), lext.size(), lext) == 0) has_ext = true;
  }
  const auto try_dir = [&](std::wstring dir) -> std::filesystem::path {
    if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    if (has_ext && is_file(dir + wname)) return dir + wname;
    for (const auto& ext : exts)
      if (is_file(dir + wname + ext)) return dir + wname + ext;
    return {};
  };
  if (wname.find_first_of(L"\\/:") != std::wstring::npos) return try_dir(L"") ;
  for (const auto& dir : split(env_var(L"PATH"), L';')) {
    auto found = try_dir(dir);
    if (!found.empty()) return found;
  }
  return {};
}

namespace {

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// Quoting that the C runtime's argument parser undoes: backslashes double only before
// a quotation mark.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    line += c;
  }
  line.append(slashes * 2, L'\\');
  line += L'"';
}

bool is_batch(const std::filesystem::path& exe) {
  const std::wstring ext = lower(exe.extension().wstring());
  return ext == L".cmd" || ext == L".bat";
}

// A command script runs under cmd.exe, which reads its own command line: an argument
// that cmd would expand or split is refused rather than passed on altered.
bool batch_safe(const std::wstring& arg) { return arg.find_first_of(L"\"%!^\r\n") == std::wstring::npos; }

struct Pump {
  HANDLE pipe = nullptr;
  std::string_view input;  // for the writer
  std::string* sink = nullptr;  // for the readers
  bool out_of_memory = false;
};

DWORD WINAPI read_all(void* param) {
  auto* pump = static_cast<Pump*>(param);
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(pump->pipe, buf, sizeof buf, &n, nullptr) && n > 0) {
    try {
      pump->sink->append(buf, n);
    } catch (...) {
      pump->out_of_memory = true;
      return 1;
    }
  }
  return 0;
}

// Writes the input and closes the pipe; a child that has stopped reading makes the
// write fail, which ends the input without an error.
DWORD WINAPI write_all(void* param) {
  auto* pump = static_cast<Pump*>(param);
  std::string_view rest = pump->input;
  while (!rest.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 20));
    if (!WriteFile(pump->pipe, rest.data(), chunk, &n, nullptr)) break;
    rest.remove_prefix(n);
  }
  CloseHandle(pump->pipe);
  pump->pipe = nullptr;
  return 0;
}

bool make_pipe(Handle& read_end, Handle& write_end) {
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreatePipe(&read_end.h, &write_end.h, &sa, 0) != 0;
}

}  // namespace

RunResult run_process(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      std::string_view input, std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  RunResult result;
  const auto deadline = clock::now() + timeout;

  std::wstring application = exe.wstring();
  std::wstring line;
  if (is_batch(exe)) {
    std::wstring comspec = env_var(L"ComSpec");
    if (comspec.empty()) {
      wchar_t sys[MAX_PATH];
      const UINT n = GetSystemDirectoryW(sys, MAX_PATH);
      comspec = std::wstring(sys, n < MAX_PATH ? n : 0) + L"\\cmd.exe";
    }
    // /s: cmd drops the outermost quotation marks and runs the rest as written.
    line = L"cmd.exe /d /s /c \"";
    append_quoted(line, application);
    for (const auto& a : args) {
      const std::wstring w = widen(a);
      if (!batch_safe(w)) return result;
      line += L' ';
      if (w.empty() || w.find_first_of(L" \t&|<>(),;=") != std::wstring::npos) line += L'"' + w + L'"';
      else line += w;
    }
    line += L'"';
    application = comspec;
  } else {
    append_quoted(line, application);
    for (const auto& a : args) {
      line += L' ';
      append_quoted(line, widen(a));
    }
  }

  Handle in_r, in_w, out_r, out_w, err_r, err_w;
  if (!make_pipe(in_r, in_w) || !make_pipe(out_r, out_w) || !make_pipe(err_r, err_w)) return result;
  for (HANDLE ours : {in_w.h, out_r.h, err_r.h}) SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

  // Only the three pipe ends reach the child, even while other threads start processes.
  HANDLE inherit[3] = {in_r.h, out_w.h, err_w.h};
  SIZE_T attr_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::vector<unsigned char> attr_buf(attr_size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size)) return result;
  struct AttrGuard {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~AttrGuard() { DeleteProcThreadAttributeList(list); }
  } attr_guard{attrs};
  if (!UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit, sizeof inherit, nullptr, nullptr))
    return result;

  // The job holds the child and everything it starts, so a time-out ends them all.
  Handle job;
  job.h = CreateJobObjectW(nullptr, nullptr);
  if (!job.h) return result;

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in_r.h;
  si.StartupInfo.hStdOutput = out_w.h;
  si.StartupInfo.hStdError = err_w.h;
  si.lpAttributeList = attrs;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmdline(line.begin(), line.end());
  cmdline.push_back(L'\0');
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
  if (!CreateProcessW(application.c_str(), cmdline.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &si.StartupInfo, &pi))
    return result;
  Handle process, thread;
  process.h = pi.hProcess;
  thread.h = pi.hThread;
  if (!AssignProcessToJobObject(job.h, process.h)) {
    TerminateProcess(process.h, 1);
    WaitForSingleObject(process.h, INFINITE);
    return result;
  }
  ResumeThread(thread.h);
  thread.reset();
  in_r.reset();
  out_w.reset();
  err_w.reset();

  // Anonymous pipes have no overlapped mode: one thread per stream, and this thread
  // waits for all of them and the child with the deadline.
  Pump writer{in_w.h, input, nullptr};
  in_w.h = nullptr;  // the writer thread closes it
  Pump out_pump{out_r.h, {}, &result.out};
  Pump err_pump{err_r.h, {}, &result.err};
  Handle threads[3];
  threads[0].h = CreateThread(nullptr, 0, write_all, &writer, 0, nullptr);
  threads[1].h = CreateThread(nullptr, 0, read_all, &out_pump, 0, nullptr);
  threads[2].h = CreateThread(nullptr, 0, read_all, &err_pump, 0, nullptr);
  if (!threads[0].h) CloseHandle(writer.pipe);  // nobody will write: end the input
  const bool pumping = threads[0].h && threads[1].h && threads[2].h;

  // No allocation from here until every thread has ended: they use this frame.
  HANDLE waits[4] = {process.h};
  DWORD count = 1;
  for (auto& t : threads)
    if (t.h) waits[count++] = t.h;
  DWORD waited = WAIT_FAILED;
  if (pumping) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
    const DWORD wait_ms = left <= 0 ? 0 : left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
    waited = WaitForMultipleObjects(count, waits, TRUE, wait_ms);
  }
  const bool all_done = waited < WAIT_OBJECT_0 + count;
  if (!all_done) {
    TerminateJobObject(job.h, 1);
    // A reader may still be blocked on a pipe that a process outside the job holds.
    for (auto& t : threads)
      if (t.h) CancelSynchronousIo(t.h);
    WaitForMultipleObjects(count, waits, TRUE, INFINITE);
  }
  out_r.reset();
  err_r.reset();
  if (!all_done) {
    result.status = waited == WAIT_TIMEOUT ? RunStatus::timed_out : RunStatus::failed;
    return result;
  }
  if (out_pump.out_of_memory || err_pump.out_of_memory) throw std::bad_alloc();
  DWORD code = 0;
  GetExitCodeProcess(process.h, &code);
  result.status = RunStatus::exited;
  result.exit_code = static_cast<int>(code);
  return result;
}

}  // namespace zeq::platform
#endif
