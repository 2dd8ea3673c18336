/*
 * Tests the prompt template and the assistant runner. The prompt tests compare INFER_PROMPT with a
 * copy written out here. The runner tests use the FakeTools fixture, which puts scripted tools
 * under tools_ and lets each test read back a tool's recorded arguments and stdin. args_of and
 * stdin_of give an empty optional for a tool that never ran. The cases cover tool order, hand-over
 * on an empty answer, reading both output streams whatever the exit status, a large prompt against
 * a chatty child, and time-outs that kill the child's own children.
 */
#include "inference/infer.hpp"

#include "compiler/utf8.hpp"
#include "inference/fake_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace zeq::inference {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::FakeTools;
using testing::READ_STDIN;

// The template, written out independently of the source.
constexpr std::string_view EXPECTED_PROMPT =
    "너는 1인 개발자의 프로젝트 설명을 읽고 ZEQ 환경 프로필을 추론한다.\n"
    "반드시 JSON 객체 '하나'만 출력(다른 텍스트\u00B7코드펜스 금지):\n"
    R"({"platform":"game|web|app",)" "\n"
    R"( "monetized":true/false,"accounts":true/false,"backend":true/false,"multiplayer":true/false,)" "\n"
    R"( "name":"<짧은 프로젝트명>","summary":"<한 줄>","emphasis":["이 프로젝트에서 특히 중요한 직종/영역 2~4개"]})" "\n"
    "\n"
    "판단 힌트: 게임=game, 웹앱/사이트=web, 모바일앱=app.\n"
    "결제\u00B7인앱\u00B7구독=monetized. 로그인/회원=accounts. 서버/DB/리더보드/저장=backend. 온라인 대전/협동=multiplayer.\n"
    "(단계 구분 없음 \u2014 최종 출시까지 필요한 직종을 다 본다.)\n"
    "\n"
    "=== 프로젝트 설명 ===\n"
    "{{desc}}\n";

// Dropping the last 9 characters removes the trailing "{{desc}}\n", so an expected prompt is this
// head, then the description, then "\n".
constexpr std::string_view PROMPT_HEAD = EXPECTED_PROMPT.substr(0, EXPECTED_PROMPT.size() - 9);  // lines 1-11

TEST(InferPrompt, IsTheTwelveLineTemplate) {
  EXPECT_EQ(INFER_PROMPT, EXPECTED_PROMPT);
  EXPECT_EQ(std::count(INFER_PROMPT.begin(), INFER_PROMPT.end(), '\n'), 12);
  EXPECT_EQ(INFER_PROMPT.back(), '\n');
  EXPECT_EQ(code_points(INFER_PROMPT), 465u);
  EXPECT_TRUE(valid_utf8(INFER_PROMPT));
}

// The description must come through byte for byte: empty, padded, multi-line, with quotes or
// backslashes (no escaping). A description holding "{{desc}}" itself stays literal, which shows
// the replacement does not rescan text it has just inserted.
TEST(InferPrompt, DescriptionIsInsertedOnceAndUnchanged) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"스팀 출시 2D 로그라이크", "스팀 출시 2D 로그라이크"},
      {"", ""},
      {"  spaced  ", "  spaced  "},
      {"a {{desc}} b", "a {{desc}} b"},
      {"line one\nline two\n", "line one\nline two\n"},
      {R"(quote " and \ stay)", R"(quote " and \ stay)"},
  };
  for (const auto& [desc, inserted] : cases)
    EXPECT_EQ(build_infer_prompt(desc), std::string(PROMPT_HEAD) + std::string(inserted) + "\n") << desc;
}

using Runner = FakeTools;

// One recorded argument per line; the last one, "-", comes right before the prompt is read from
// stdin.
constexpr std::string_view CODEX_ARGS = "exec\n--sandbox\nread-only\n--skip-git-repo-check\n-\n";
constexpr std::string_view GAME = R"({"platform":"game","name":"던전"})";
constexpr std::string_view WEB = R"({"platform":"web"})";

// A directory or a file without execute permission under a tool's name is not found. Once the
// first tool exists it wins over the second. codex_available is true when either tool is present.
TEST_F(Runner, LookupFollowsPathEveryCall) {
  EXPECT_EQ(ai_available(), "");
  EXPECT_FALSE(codex_available());

  // Neither a folder nor a file without execute permission counts.
  fs::create_directory(tools_ / "codex");
  testing::write_file(tools_ / "claude", "#!/bin/sh\n");
  EXPECT_EQ(ai_available(), "");

  fs::permissions(tools_ / "claude", fs::perms::owner_all);
  EXPECT_EQ(ai_available(), "claude");
  EXPECT_TRUE(codex_available());

  fs::remove(tools_ / "codex");
  answering_tool("codex", "{}");
  EXPECT_EQ(ai_available(), "codex");
  EXPECT_TRUE(codex_available());
}

// Text around the JSON object on stdout is ignored. A usable answer from the first tool means the
// second one is never started.
TEST_F(Runner, CodexGoesFirstWithThePromptOnStdin) {
  answering_tool("codex", "thinking...\n" + std::string(GAME) + "\ndone");
  answering_tool("claude", WEB);
  const std::string desc = "스팀 출시 2D 로그라이크\n두 번째 줄";

  EXPECT_EQ(infer_profile(desc, 30s), Value::parse(GAME));
  EXPECT_EQ(args_of("codex"), CODEX_ARGS);
  EXPECT_EQ(stdin_of("codex"), build_infer_prompt(desc));
  EXPECT_FALSE(args_of("claude")) << "claude must not run after a usable answer";
}

// An empty object counts as no answer, so the second tool runs with "-p" and receives the same
// prompt.
TEST_F(Runner, EmptyObjectFromCodexHandsOverToClaude) {
  answering_tool("codex", "{}");
  answering_tool("claude", WEB);

  EXPECT_EQ(infer_profile("웹 서비스", 30s), Value::parse(WEB));
  EXPECT_EQ(args_of("codex"), CODEX_ARGS);
  EXPECT_EQ(args_of("claude"), "-p\n");
  EXPECT_EQ(stdin_of("claude"), build_infer_prompt("웹 서비스"));
}

TEST_F(Runner, OnlyClaudeRunsWithDashP) {
  answering_tool("claude", WEB);
  EXPECT_EQ(ai_available(), "claude");
  EXPECT_EQ(infer_profile("x", 30s), Value::parse(WEB));
  EXPECT_EQ(args_of("claude"), "-p\n");
}

// A non-empty map ends the search even when infer_profile then rejects it ("desktop" is none of
// game, web or app). The result is null, and the second tool is never tried.
TEST_F(Runner, UnusableNonEmptyAnswerEndsTheSearch) {
  answering_tool("codex", R"({"platform":"desktop"})");
  answering_tool("claude", WEB);

  EXPECT_EQ(_run_ai("p", 30s), Value::parse(R"({"platform":"desktop"})"));
  EXPECT_TRUE(infer_profile("x", 30s).is_null());
  EXPECT_FALSE(args_of("claude"));
}

// When both streams hold an object, the one on stderr is taken. An error exit or a kill after
// printing still yields the answer. The byte \377 becomes U+FFFD, and a trailing "\r\n" is
// tolerated.
TEST_F(Runner, ReadsBothStreamsWhateverTheExitStatus) {
  struct Case {
    const char* what;
    std::string body;  // after reading stdin
    const char* answer;
  };
  const Case cases[] = {
      {"object on stdout", "echo '" + std::string(GAME) + "'", GAME.data()},
      {"object on stderr", "echo noise; echo '" + std::string(WEB) + "' >&2", WEB.data()},
      {"one on each stream: stderr wins", "echo '" + std::string(GAME) + "'; echo '" + std::string(WEB) + "' >&2",
       WEB.data()},
      {"error exit status after the answer", "echo '" + std::string(GAME) + "'; exit 3", GAME.data()},
      {"killed by a signal after the answer", "echo '" + std::string(GAME) + "'; kill -9 $$", GAME.data()},
      {"undecodable bytes become U+FFFD", R"(printf '{"platform":"app","name":"a\377b"}\r\n')",
       "{\"platform\":\"app\",\"name\":\"a\xEF\xBF\xBD" "b\"}"},
      {"no object at all", "echo 'no answer today'", "null"},
      {"nothing printed", "true", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tool("codex", std::string(READ_STDIN) + c.body + "\n");
    EXPECT_EQ(_run_ai("prompt", 30s), Value::parse(c.answer));
  }
}

TEST_F(Runner, NoToolMeansNoAnswer) {
  EXPECT_TRUE(_run_ai("prompt", 30s).is_null());
  EXPECT_TRUE(infer_profile("x", 30s).is_null());
}

// A child that fills its stderr pipe before it reads anything must not stall against a
// prompt too large for the stdin pipe.
TEST_F(Runner, LargeStderrBeforeReadingStdin) {
  // The tool writes 8 MiB (8388608 bytes) to stderr before reading a 2 MiB prompt (2 << 20). That
  // only finishes if the runner drains stderr while it is still feeding stdin.
  tool("codex", "head -c 8388608 /dev/zero | tr '\\0' x >&2\n" + std::string(READ_STDIN) + "echo '" +
                    std::string(GAME) + "'\n");
  const std::string desc(2 << 20, 'd');

  EXPECT_EQ(infer_profile(desc, 60s), Value::parse(GAME));
  const auto got = stdin_of("codex");
  ASSERT_TRUE(got);
  // Sizes are compared first so that a mismatch reports two lengths instead of printing megabytes
  // of text.
  EXPECT_EQ(got->size(), build_infer_prompt(desc).size());
  EXPECT_TRUE(*got == build_infer_prompt(desc));
}

// Polls /proc/<pid>/stat up to 200 times, 10 ms apart (about 2 s). A missing file or state "Z"
// counts as gone. rfind is used because the command name inside the parentheses may itself contain
// ')'.
bool process_gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    const auto stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    const auto paren = stat->rfind(')');
    if (paren != std::string::npos && stat->substr(paren + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The script leaves a background sleep behind and records its pid. The 1 s time-out must kill that
// grandchild along with the tool, and the second tool must still answer well inside 20 s.
TEST_F(Runner, TimeOutKillsTheToolWithItsChildrenAndMovesOn) {
  tool("codex", "sleep 60 &\necho $! > \"$here/grandchild.pid\"\nsleep 60\n");
  answering_tool("claude", WEB);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(infer_profile("x", 1s), Value::parse(WEB));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);

  const auto pid = testing::read_file(tools_ / "grandchild.pid");
  ASSERT_TRUE(pid);
  EXPECT_TRUE(process_gone(std::stoi(*pid)));
}

}  // namespace
}  // namespace zeq::inference
