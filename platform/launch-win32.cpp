#include "platform/launch.hpp"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeq::platform {

namespace {

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::wstring upper(std::wstring s) {
  CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// The name part of "NAME=value"; entries such as "=C:=C:\x" keep their leading "=".
std::wstring env_name(const std::wstring& entry) {
  const auto eq = entry.find(L'=', 1);
  return upper(entry.substr(0, eq));
}

// This process's environment with `extra` set on top, as a sorted Unicode block
// (NAME=value\0 ... \0).
std::wstring environment_block(const std::vector<std::wstring>& extra) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(block);
  }
  for (const auto& e : extra) {
    const auto name = env_name(e);
    std::erase_if(entries, [&](const std::wstring& old) { return env_name(old) == name; });
    entries.push_back(e);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return env_name(a) < env_name(b);
  });
  std::wstring out;
  for (const auto& e : entries) {
    out += e;
    out.push_back(L'\0');
  }
  out.push_back(L'\0');
  return out;
}

}  // namespace

void launch_detached(const std::filesystem::path& script, const std::filesystem::path& work_dir,
                     const std::vector<EnvVar>& env) {
  wchar_t system_dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system_dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) throw std::runtime_error("시스템 폴더를 찾을 수 없어 업데이트 스크립트를 실행할 수 없음");
  const std::wstring cmd = std::wstring(system_dir, n) + L"\\cmd.exe";

  // The script's path travels in the environment too: cmd expands % and treats & ( ) ^
  // specially on its own command line, and a temporary folder may hold any of them.
  std::vector<std::wstring> extra;
  for (const auto& v : env) extra.push_back(wide(v.name) + L"=" + wide(v.value));
  extra.push_back(L"ZEQ_UPDATE_SCRIPT=" + script.wstring());
  // cmd looks for commands in its current folder first; keep it to the search path.
  extra.push_back(L"NoDefaultCurrentDirectoryInExePath=1");
  std::wstring block = environment_block(extra);

  // /d: no AutoRun commands; /s: strip only the outermost quotes, keeping the inner pair.
  std::wstring command_line = L"cmd.exe /d /s /c \"\"%ZEQ_UPDATE_SCRIPT%\"\"";

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring dir = work_dir.wstring();
  if (!CreateProcessW(cmd.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, block.data(),
                      dir.c_str(), &si, &pi)) {
    throw std::runtime_error("업데이트 스크립트를 실행할 수 없음 (cmd 시작 실패, 오류 " +
                             std::to_string(GetLastError()) + ")");
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

bool use_native_ca_store() { return true; }

}  // namespace zeq::platform
#endif
