// zeq-env itself on the windowed road: without a display, without its window module,
// and the headless road, which must not load the toolkit at all.
#include "app/window/window_test_support.hpp"
#include "tests/program_folder.hpp"

namespace zeq::window::testing {
namespace {

// The crash report's fixed opening lines; every test below checks that the log starts with them,
// so a change to the report's header has to be made here as well.
constexpr std::string_view HEADER = "zeq-env v0.2.0: 처리되지 않은 오류\n호출 경로 (바깥쪽부터):\n";

class WindowedMode : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  void TearDown() override { fs::remove_all(dir_); }

  // Adds TMPDIR pointing at the test's own folder and runs the program with that folder as its
  // working directory, which is also where crash_log looks for zeq-env-error.log.
  zeq::testing::RunResult run(const fs::path& exe, const std::vector<std::string>& args,
                              std::vector<std::string> env = {}) {
    env.push_back("TMPDIR=" + dir_.string());
    return zeq::testing::run_program(exe, args, dir_, env);
  }
  std::optional<std::string> crash_log() const { return read_file(dir_ / "zeq-env-error.log"); }

  fs::path dir_;
};

TEST_F(WindowedMode, WithoutAnyDisplayTheLogIsWrittenAndTheExitStatusIs0) {
  // With DISPLAY and WAYLAND_DISPLAY empty and the xcb platform forced, the toolkit has no display
  // to connect to. The report must still carry a qFatal line, and the exit status stays 0.
  const auto result = run(ZEQ_ENV_EXE, {"--platform", "game", "--name", "무시"},
                          {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"});
  EXPECT_EQ(result.status, 0) << result.err;
  const auto report = crash_log();
  ASSERT_TRUE(report) << result.err;
  EXPECT_TRUE(report->starts_with(HEADER)) << *report;
  EXPECT_NE(report->find("\nqFatal: "), std::string::npos) << *report;
  EXPECT_TRUE(report->ends_with("\n"));
}

TEST_F(WindowedMode, WithoutItsModuleTheLogSaysWhy) {
  // The copy of the executable sits alone in its folder, so the window module expected beside it
  // is missing. The report then shows the call path main, open_window, followed by a "module: "
  // line naming zeq_window.
  const fs::path lone = dir_ / "lone";
  fs::create_directory(lone);
  fs::copy_file(ZEQ_ENV_EXE, lone / "zeq-env");
  const auto result = run(lone / "zeq-env", {});
  EXPECT_EQ(result.status, 0) << result.err;
  const auto report = crash_log();
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->starts_with(std::string(HEADER) + "  main\n  open_window\nmodule: ")) << *report;
  EXPECT_NE(report->find("zeq_window"), std::string::npos) << *report;
}

TEST_F(WindowedMode, TheHeadlessRoadDoesNotLoadTheToolkit) {
  // The dynamic loader lists every library it opens on standard error.
  const auto result = run(ZEQ_ENV_EXE, {"--headless"}, {"LD_DEBUG=files"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Finding libc.so proves the loader's listing was printed, so the two absence checks below
  // cannot pass merely because standard error was empty.
  EXPECT_NE(result.err.find("libc.so"), std::string::npos) << "the loader's list is there";
  EXPECT_EQ(result.err.find("libQt6"), std::string::npos);
  EXPECT_EQ(result.err.find("zeq_window"), std::string::npos);
}

}  // namespace
}  // namespace zeq::window::testing
