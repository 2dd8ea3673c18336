// End-to-end: the built zeq-env in a program folder of its own, run as a user would.
#include "compiler/compile.hpp"
#include "tests/program_folder.hpp"

#include <gtest/gtest.h>

namespace zeq::testing {
namespace {

// The data folder that the program folder is built from; the file test also passes it to
// compile_env to compute the expected texts.
const fs::path DATA = fs::path(ZEQ_TEST_DATA) / "program";

// Each test gets a temporary directory holding a program folder under prog and an empty work
// directory; relative --target values resolve under work, as the written-file checks show.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("zeq-cli-");
    exe = make_program_folder(dir / "prog", ZEQ_ENV_BIN, DATA);
    work = dir / "work";
    fs::create_directories(work);
  }
  void TearDown() override { fs::remove_all(dir); }

  RunResult run(const std::vector<std::string>& args) { return run_program(exe, args, work); }

  fs::path dir, exe, work;
};

// Expected stdout for the default profile when no target is given: a count line followed by one
// line per role with its domain and skill count, and no written-files line.
constexpr const char* GAME_SUMMARY =
    "직종 4개 · 규칙 3개\n"
    "  🧭 기획 (common) — 2스킬\n"
    "   QA (common) — 0스킬\n"
    "  🎮 게임 디자인 (game) — 1스킬\n"
    "  🚀 출시 (cross) — 1스킬\n";

// With no target, the run succeeds, prints only the summary, writes nothing to stderr and leaves
// work empty.
TEST_F(Cli, HeadlessDefaultsCompileTheGameProfileAndWriteNothing) {
  const RunResult r = run({"--headless"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, GAME_SUMMARY);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(work));
}

// Empty values for --describe and --target give exactly the same output as leaving them out, and
// still nothing is written.
TEST_F(Cli, EmptyDescribeAndTargetCountAsAbsent) {
  const RunResult r = run({"--headless", "--describe", "", "--target="});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, GAME_SUMMARY);
  EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(Cli, HelpPrintsDescriptionAndHelpTexts) {
  // "--hel" is accepted as a prefix of --help; help exits with 0 before the bogus option after it
  // is reached.
  for (const std::string flag : {"-h", "--help", "--hel"}) {
    const RunResult r = run({"--headless", flag, "--bogus-is-never-reached"});
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_NE(r.out.find("ZEQ 환경 컴파일러 (GUI / headless)."), std::string::npos);
    EXPECT_NE(r.out.find("자유서술 → codex가 프로필 추론(headless 테스트)"), std::string::npos);
    EXPECT_NE(r.out.find("R2 version.json 체크"), std::string::npos);
  }
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
  // The cases are an unknown option, a stray positional argument, a platform value that is unknown
  // or in the wrong case, an option missing its value, the prefixes "--h" and "--m", an unknown
  // short option, an argument after "--", and a value given to a flag.
  const std::vector<std::vector<std::string>> cases = {
      {"--headless", "--bogus"},
      {"--headless", "extra"},
      {"--headless", "--platform", "mac"},
      {"--headless", "--platform=Web"},
      {"--headless", "--name"},
      {"--h"},
      {"--headless", "-x"},
      {"--headless", "--", "x"},
      {"--headless", "--m"},
      {"--headless=yes"},
  };
  // Every case must exit with 2, print nothing on stdout, and start stderr with the usage line
  // followed by an error message.
  for (const auto& args : cases) {
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(r.out, "") << args.back();
    EXPECT_TRUE(r.err.starts_with("사용법: zeq-env")) << r.err;
    EXPECT_NE(r.err.find("오류"), std::string::npos) << r.err;
  }
}

// The later value wins, so the run ends with the app platform, the second name, an empty
// --describe, and a target containing a space and non-ASCII text; repeating --mon is accepted.
TEST_F(Cli, PrefixesAndRepeatedOptions) {
  // Every prefix here names one option; the last value counts; a value may start with "-".
  const RunResult r = run({"--hea", "--plat", "web", "--plat=app", "--na", "첫째", "--name=둘째", "--mon", "--mon",
                           "--tar", "out dir/새 폴더", "--describe", "-", "--describe="});
  ASSERT_EQ(r.status, 0) << r.err;
  // The app profile with monetization gives six roles and two rules, and the last line lists the
  // three written files and the target exactly as it was given.
  EXPECT_EQ(r.out,
            "직종 6개 · 규칙 2개\n"
            "  🧭 기획 (common) — 2스킬\n"
            "   QA (common) — 0스킬\n"
            "  📱 모바일 (app) — 1스킬\n"
            "  🗄️ 서버 (cross) — 1스킬\n"
            "  🚀 출시 (cross) — 1스킬\n"
            "  💰 수익화 (cross) — 1스킬\n"
            "작성: CLAUDE.md, .claude/settings.json, ZEQ_SETUP.md → out dir/새 폴더\n");
}

TEST_F(Cli, WrittenFilesAreTheCompiledTexts) {
  // The Profile fields follow the order platform, monetized, accounts, backend, multiplayer, so
  // only backend is set here to match --backend.
  const RunResult r = run({"--headless", "--platform", "web", "--backend", "--name", "웹 데모", "--target", "a/b/c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("작성: CLAUDE.md, .claude/settings.json, ZEQ_SETUP.md → a/b/c\n")) << r.out;
  const CompileResult expected = compiler::compile_env({"web", false, false, true, false}, "웹 데모", DATA);
  // Each compiled file must appear byte for byte under the nested target, which the run has to
  // create.
  for (const auto& [rel, text] : expected.files) EXPECT_EQ(file_bytes(work / "a/b/c" / rel), text) << rel;
}

// Three runs into one target: the live file holds the third run, the .bak holds the second, and
// nothing of the first run remains.
TEST_F(Cli, ThreeRunsKeepOneGenerationOfBackups) {
  for (const std::string name : {"one", "two", "three"}) {
    ASSERT_EQ(run({"--headless", "--name", name, "--target", "proj"}).status, 0);
  }
  EXPECT_TRUE(file_bytes(work / "proj/CLAUDE.md").starts_with("# CLAUDE.md — three\n"));
  EXPECT_TRUE(file_bytes(work / "proj/CLAUDE.md.bak").starts_with("# CLAUDE.md — two\n"));
  EXPECT_TRUE(file_bytes(work / "proj/ZEQ_SETUP.md.bak").starts_with("# two — "));
  EXPECT_TRUE(fs::exists(work / "proj/.claude/settings.json.bak"));
}

// The existing file is not valid UTF-8; the run must fail without touching it and without creating
// any other output file.
TEST_F(Cli, NonUtf8ExistingFileFailsAndWritesNothing) {
  write_file(work / "proj/CLAUDE.md", "\xC3\x28 broken");
  const RunResult r = run({"--headless", "--target", "proj"});
  EXPECT_NE(r.status, 0);
  // The summary still reaches stdout because it is printed before the write is attempted.
  EXPECT_EQ(r.out, GAME_SUMMARY) << "the summary comes before the write; no written line";
  EXPECT_NE(r.err.find("CLAUDE.md"), std::string::npos) << r.err;
  EXPECT_EQ(file_bytes(work / "proj/CLAUDE.md"), "\xC3\x28 broken");
  EXPECT_FALSE(fs::exists(work / "proj/.claude"));
  EXPECT_FALSE(fs::exists(work / "proj/ZEQ_SETUP.md"));
}

TEST_F(Cli, MalformedDataFilesFailBeforeAnyOutput) {
  // Each case breaks one data file: a leading byte-order mark, a skill reference without its id,
  // an unclosed flow list, a rule given as plain text, atoms that are not a list, a nested list as
  // a registry record, and an invalid byte inside a string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"config/roles.json", "\xEF\xBB\xBF{}"},
      {"config/roles.json", "{\"domains\": {\"common\": {\"roles\": [{\"skills\": [{\"name\": \"x\"}]}]}}}"},
      {"config/rules.yaml", "rules: [unclosed\n"},
      {"config/rules.yaml", "rules:\n  - just text\n"},
      {"config/settings-atoms.yaml", "atoms: 5\n"},
      {"40_Skills/registry.yaml", "skills:\n  - [nested]\n"},
      {"config/rules.yaml", "rules: \"\xFF\"\n"},
  };
  // Each case must fail before any stdout, name the broken file on stderr and create no target;
  // the original bytes are restored so the next case starts from good data.
  for (const auto& [file, bytes] : cases) {
    const std::string original = file_bytes(dir / "prog" / file);
    write_file(dir / "prog" / file, bytes);
    const RunResult r = run({"--headless", "--target", "proj"});
    EXPECT_NE(r.status, 0) << file;
    EXPECT_EQ(r.out, "") << file;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "proj")) << file;
    write_file(dir / "prog" / file, original);
  }
  // A missing rules file also fails, and the error names that file.
  fs::remove(dir / "prog/config/rules.yaml");
  const RunResult missing = run({"--headless"});
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("config/rules.yaml"), std::string::npos) << missing.err;
}

// Without the registry the run still succeeds, and the setup guide contains no plugin install
// lines.
TEST_F(Cli, RegistryIsOptional) {
  fs::remove(dir / "prog/40_Skills/registry.yaml");
  const RunResult r = run({"--headless", "--platform", "web", "--target", "p"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file_bytes(work / "p/ZEQ_SETUP.md").find("/plugin install"), std::string::npos);
}

// The copy gets an empty roles file, so it prints zero roles while the original still prints the
// game summary; each folder therefore reads its own data.
TEST_F(Cli, ProgramFolderIsRelocatable) {
  // A copy of the program folder reads its own data wherever it is started from.
  fs::copy(dir / "prog", dir / "moved", fs::copy_options::recursive);
  write_file(dir / "moved/config/roles.json", "{}");
  const RunResult moved = run_program(dir / "moved/zeq-env", {"--headless"}, work);
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out, "직종 0개 · 규칙 3개\n");
  EXPECT_EQ(run({"--headless"}).out, GAME_SUMMARY);
}

}  // namespace
}  // namespace zeq::testing
