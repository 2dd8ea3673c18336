/*
 * Asks an installed assistant tool to turn a project description into a profile. The description
 * is spliced into a fixed prompt, then codex and claude are tried in that order. The first tool
 * found by find_executable that exits normally and whose combined output holds a non-empty JSON
 * object supplies the answer. infer_profile accepts that answer only when its platform is game,
 * web or app, and returns null otherwise, including on any exception.
 */
#include "inference/infer.hpp"

#include "compiler/utf8.hpp"
#include "inference/extract.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"

#include <array>
#include <span>
#include <vector>

namespace zeq::inference {

const std::string_view INFER_PROMPT =
    "너는 1인 개발자의 프로젝트 설명을 읽고 ZEQ 환경 프로필을 추론한다.\n"
    "반드시 JSON 객체 '하나'만 출력(다른 텍스트·코드펜스 금지):\n"
    "{\"platform\":\"game|web|app\",\n"
    " \"monetized\":true/false,\"accounts\":true/false,\"backend\":true/false,\"multiplayer\":true/false,\n"
    " \"name\":\"<짧은 프로젝트명>\",\"summary\":\"<한 줄>\",\"emphasis\":[\"이 프로젝트에서 특히 중요한 직종/영역 2~4개\"]}\n"
    "\n"
    "판단 힌트: 게임=game, 웹앱/사이트=web, 모바일앱=app.\n"
    "결제·인앱·구독=monetized. 로그인/회원=accounts. 서버/DB/리더보드/저장=backend. 온라인 대전/협동=multiplayer.\n"
    "(단계 구분 없음 — 최종 출시까지 필요한 직종을 다 본다.)\n"
    "\n"
    "=== 프로젝트 설명 ===\n"
    "{{desc}}\n";

namespace {

constexpr std::string_view DESC_MARKER = "{{desc}}";

struct Attempt {
  std::string_view tool;
  std::span<const std::string_view> args;
};

inline constexpr std::array<std::string_view, 5> CODEX_ARGS = {"exec", "--sandbox", "read-only", "--skip-git-repo-check", "-"};
inline constexpr std::array<std::string_view, 1> CLAUDE_ARGS = {"-p"};
// Order sets preference: claude runs only when codex is missing or gives no usable answer.
inline constexpr std::array<Attempt, 2> AI_ATTEMPTS = {{{"codex", CODEX_ARGS}, {"claude", CLAUDE_ARGS}}};

// Line feeds as the platform writes them to a text stream.
std::string with_native_line_ends(std::string_view text) {
  const std::string_view eol = platform::native_line_ending();
  // Where the native ending is LF the prompt goes out unchanged; otherwise each LF becomes that
  // ending.
  if (eol == "\n") return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += eol;
    else out += c;
  }
  return out;
}

// Decoding first turns bytes that are not UTF-8 into U+FFFD, then CR and CRLF become LF.
std::string read_output(std::string_view bytes) { return normalize_newlines(decode_utf8_lossy(bytes)); }

}  // namespace

std::string build_infer_prompt(std::string_view desc) {
  std::string out;
  out.reserve(INFER_PROMPT.size() + desc.size());
  std::size_t pos = 0;
  // Every marker in the template is replaced; the description itself is never searched, so a
  // description holding the marker stays as typed.
  for (std::size_t at; (at = INFER_PROMPT.find(DESC_MARKER, pos)) != std::string_view::npos; pos = at + DESC_MARKER.size()) {
    out.append(INFER_PROMPT.substr(pos, at - pos));
    out.append(desc);
  }
  out.append(INFER_PROMPT.substr(pos));
  return out;
}

std::string ai_available() {
  for (const Attempt& row : AI_ATTEMPTS)
    if (!platform::find_executable(row.tool).empty()) return std::string(row.tool);
  return {};
}

// True when either tool is found, not only codex.
bool codex_available() { return !ai_available().empty(); }

Value _run_ai(std::string_view prompt, std::chrono::milliseconds timeout) {
  for (const Attempt& row : AI_ATTEMPTS) {
    try {
      const auto exe = platform::find_executable(row.tool);
      if (exe.empty()) continue;
      const std::vector<std::string> args(row.args.begin(), row.args.end());
      const platform::RunResult run = platform::run_process(exe, args, with_native_line_ends(prompt), timeout);
      // The exit status is not looked at: a tool that fails after printing its answer
      // still answered.
      if (run.status != platform::RunStatus::exited) continue;
      // Standard error follows standard output, so an object printed to stderr wins over one on
      // stdout.
      Value answer = _last_json(read_output(run.out) + "\n" + read_output(run.err));
      if (answer.is_object() && !answer.empty()) return answer;
    } catch (...) {
    }
  }
  return nullptr;
}

Value infer_profile(std::string_view desc, std::chrono::milliseconds timeout) {
  try {
    Value answer = _run_ai(build_infer_prompt(desc), timeout);
    return is_inferred_profile(answer) ? answer : Value(nullptr);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zeq::inference
