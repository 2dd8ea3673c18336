// The headless --describe road of zeq-env, run as a real program on a program folder of
// its own with fake assistant tools on PATH.
#include "inference/fake_tools.hpp"
#include "inference/infer.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"

#include <gtest/gtest.h>

namespace zeq::inference {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Four domains. The expected outputs show the common role, the role of the profile's platform, and
// the cross role when the answer is monetized; the web role shows only when the platform is web.
constexpr std::string_view ROLES_JSON = R"({"domains": {
  "common": {"roles": [{"name": "기획", "icon": "🧭", "skills": [{"skill": "prd"}]}]},
  "game": {"roles": [{"name": "게임 디자인", "icon": "🎮", "skills": [{"skill": "loop"}, {"skill": "level"}]}]},
  "web": {"roles": [{"name": "프론트엔드", "icon": "🖥", "skills": []}]},
  "cross": {"roles": [{"id": "x-monetization", "name": "수익화", "icon": "💰", "skills": []}]}
}})";

// The exact standard output expected whenever inference fails.
constexpr std::string_view FAILURE_LINE = "codex 추론 실패/없음.\n";

class Describe : public testing::FakeTools {
 protected:
  void SetUp() override {
    FakeTools::SetUp();
    prog_ = root_ / "prog";
    fs::create_directories(prog_ / "config");
    // The built program is copied into a fresh folder with the packaged marker and its own config,
    // so it runs against the config files written here.
    fs::copy_file(ZEQ_ENV_EXE, prog_ / "zeq-env");
    testing::write_file(prog_ / std::string(platform::PACKAGED_MARKER), "");
    testing::write_file(prog_ / "config" / "roles.json", ROLES_JSON);
    testing::write_file(prog_ / "config" / "rules.yaml", "rules: []\n");
    testing::write_file(prog_ / "config" / "settings-atoms.yaml", "atoms: []\n");
  }

  platform::RunResult zeq_env(std::vector<std::string> args) {
    auto run = platform::run_process(prog_ / "zeq-env", args, "", 60s);
    // Every run must exit normally within 60 seconds and write nothing to standard error, even
    // when it fails.
    EXPECT_EQ(run.status, platform::RunStatus::exited);
    EXPECT_EQ(run.err, "");
    return run;
  }

  fs::path prog_;
};

TEST_F(Describe, PrintsTheAnswerAndTheRolesOfItsProfile) {
  // The log line before the object checks that only the JSON object in the tool's output is taken
  // as the answer.
  answering_tool("codex", R"(log line
{"platform":"game","monetized":true,"accounts":false,"backend":false,"multiplayer":false,"name":"던전","summary":"스팀 로그라이크","emphasis":["게임 디자인","출시"]})");

  // The flags play no part on this road.
  const auto run = zeq_env({"--headless", "--describe", "스팀 출시 2D 로그라이크", "--platform", "web"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "추론: {\"platform\": \"game\", \"monetized\": true, \"accounts\": false, \"backend\": false, "
            "\"multiplayer\": false, \"name\": \"던전\", \"summary\": \"스팀 로그라이크\", \"emphasis\": [\"게임 디자인\", "
            "\"출시\"]}\n"
            "직종 3개 · 규칙 0개\n"
            "  🧭 기획 (common) — 1스킬\n"
            "  🎮 게임 디자인 (game) — 2스킬\n"
            "  💰 수익화 (cross) — 0스킬\n");
  // The fake tool must receive exactly the built prompt on standard input.
  EXPECT_EQ(stdin_of("codex"), build_infer_prompt("스팀 출시 2D 로그라이크"));
}

TEST_F(Describe, NameComesFromTheAnswerWheneverTheKeyIsThere) {
  // A key present in the answer wins even when empty or null, and null is written as the text
  // null; only a missing key falls back to --name.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"platform":"web","name":"던전"})", "# 던전 — ZEQ 환경 셋업 (web)"},
      {R"({"platform":"web","name":""})", "#  — ZEQ 환경 셋업 (web)"},
      {R"({"platform":"web","name":null})", "# null — ZEQ 환경 셋업 (web)"},
      {R"({"platform":"web"})", "# Given — ZEQ 환경 셋업 (web)"},
  };
  int n = 0;
  for (const auto& [answer, first_line] : cases) {
    SCOPED_TRACE(answer);
    answering_tool("codex", answer);
    // Each case writes to a fresh target, so files left by an earlier case cannot satisfy the
    // checks.
    const std::string target = (root_ / ("out" + std::to_string(n++))).string();
    const auto run = zeq_env({"--headless", "--describe", "d", "--name", "Given", "--target", target});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.ends_with("작성: CLAUDE.md, .claude/settings.json, ZEQ_SETUP.md → " + target + "\n")) << run.out;
    const auto setup = testing::read_file(fs::path(target) / "ZEQ_SETUP.md");
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->substr(0, setup->find('\n')), first_line);
  }
}

TEST_F(Describe, FailedInferenceEndsWithExitOneAndWritesNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"no tool", nullptr},
      {"platform outside the three", R"({"platform":"desktop","name":"x"})"},
      {"only an empty object", "{}"},
      {"no object", "I cannot help with that."},
  };
  for (const auto& [what, answer] : cases) {
    SCOPED_TRACE(what);
    // Removing the tool on each pass lets the first case run with no tool at all, since PATH holds
    // only the fake tool folder.
    fs::remove(tools_ / "codex");
    if (answer) answering_tool("codex", answer);
    const fs::path target = root_ / "never";
    const auto run = zeq_env({"--headless", "--describe", "d", "--target", target.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, FAILURE_LINE);
    // A failed inference must not create the target folder.
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(Describe, EmptyDescriptionTakesTheFlags) {
  answering_tool("codex", R"({"platform":"game"})");
  // An empty description goes straight to the flags.
  const auto run = zeq_env({"--headless", "--describe", "", "--platform", "web"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "직종 2개 · 규칙 0개\n"
            "  🧭 기획 (common) — 1스킬\n"
            "  🖥 프론트엔드 (web) — 0스킬\n");
  // No args file means the tool was never started.
  EXPECT_FALSE(args_of("codex"));
}

}  // namespace
}  // namespace zeq::inference
