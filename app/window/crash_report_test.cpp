// The crash report of the windowed road: the failure report, the crash log and its
// box, and a start without any display.
#include "app/window/window_test_support.hpp"
#include "compiler/utf8.hpp"

#include <sys/stat.h>

#include <stdexcept>

namespace zeq::window::testing {
namespace {

// Must match the heading of report_text exactly, or every comparison below fails.
constexpr std::string_view HEADER = "zeq-env v0.2.0: 처리되지 않은 오류\n호출 경로 (바깥쪽부터):\n";

// Null when fn returns without throwing.
template <class F>
std::exception_ptr failure_of(F fn) {
  try {
    fn();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(FailureReport, ListsTheCallsPassedAndEndsWithKindAndMessage) {
  // Two frames, listed outer first, above an innermost std exception.
  const auto nested =
      failure_of([] { in_frame("outer", [] { in_frame("inner", [] { throw std::out_of_range("bad index"); }); }); });
  EXPECT_EQ(failure_report(nested), std::string(HEADER) + "  outer\n  inner\nstd::out_of_range: bad index\n");
  EXPECT_EQ(failure_line(nested), "std::out_of_range: bad index");

  // A thrown int has a kind but no message.
  EXPECT_EQ(failure_line(failure_of([] { throw 42; })), "int: ");
  // The invalid byte comes back as EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(failure_line(failure_of([] { throw std::runtime_error("\xff 깨짐"); })),
            "std::runtime_error: \xef\xbf\xbd 깨짐");
}

TEST(FailureReport, LastCodePointsCountsCharactersNotBytes) {
  const struct {
    std::string_view text;
    std::size_t count;
    std::string_view tail;
  } cases[] = {
      {"", 3, ""}, {"abc", 5, "abc"}, {"abc", 2, "bc"}, {"가나다", 2, "나다"}, {"a😀b", 2, "😀b"}, {"😀", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(last_code_points(c.text, c.count), c.tail) << c.text << " " << c.count;
}

class CrashReport : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // crash_log_path is expected to follow TMPDIR, so each test points it at its own directory and
    // restores the old value afterwards.
    if (const char* dir = std::getenv("TMPDIR")) saved_tmpdir_ = dir;
    temp_ = tmp_ / "temp";
    fs::create_directory(temp_);
    ::setenv("TMPDIR", temp_.c_str(), 1);
    log_ = temp_ / "zeq-env-error.log";
  }
  void TearDown() override {
    if (saved_tmpdir_)
      ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    WindowTest::TearDown();
  }

  // The one box shown, split into the log path and the tail of the report.
  std::pair<QString, QString> crash_box() {
    EXPECT_EQ(boxes_.size(), 1u);
    if (boxes_.empty()) return {};
    EXPECT_EQ(boxes_[0].kind, BoxKind::critical);
    EXPECT_EQ(boxes_[0].title, "ZEQ 실행 오류");
    const QString text = boxes_[0].text;
    const qsizetype gap = text.indexOf("\n\n");
    EXPECT_TRUE(text.startsWith("로그: ") && gap > 0) << text.toStdString();
    // "로그: " is four UTF-16 units, so the path starts at index 4 and the report starts after the
    // blank line.
    return {text.mid(4, gap - 4), text.mid(gap + 2)};
  }

  fs::path temp_, log_;
  std::optional<std::string> saved_tmpdir_;
};

TEST_F(CrashReport, MissingDataFileAtStartWritesTheLogAndShowsTheBox) {
  // Without roles.json the compile fails during the first preview that build_window runs, which
  // gives the frames checked below.
  fs::remove(data_ / "config" / "roles.json");
  EXPECT_EQ(run_windowed(seams()), 0);
  EXPECT_EQ(crash_log_path(), log_);

  const auto report = read_file(log_);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->starts_with(std::string(HEADER) + "  run_gui\n  build_window\n  preview\n  compile_env\n"))
      << *report;
  // The search starts before the final line feed, so last_line is the kind-and-message line.
  const std::string last_line = report->substr(report->rfind('\n', report->size() - 2) + 1);
  EXPECT_TRUE(last_line.starts_with("std::runtime_error: ")) << last_line;
  EXPECT_NE(last_line.find("roles.json"), std::string::npos) << last_line;

  const auto [path, tail] = crash_box();
  EXPECT_EQ(path, q(log_.string()));
  // This report is shorter than 800 code points, so the box carries it whole.
  EXPECT_EQ(tail, q(*report)) << "a short report is shown whole";

  struct stat st {};
  ASSERT_EQ(::stat(log_.c_str(), &st), 0);
  // No bits are set for group or others.
  EXPECT_EQ(st.st_mode & 077, 0u) << "the log is the owner's alone";
}

TEST_F(CrashReport, ReplacesTheLogAndNeverWritesThroughALinkPlantedThere) {
  fs::remove(data_ / "config" / "rules.yaml");
  const fs::path victim = tmp_ / "victim";
  write_file(victim, "keep");
  // The log path starts out as a link to victim; the run must replace the link, not write through
  // it.
  fs::create_symlink(victim, log_);
  run_windowed(seams());
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(log_));
  const auto first = read_file(log_);
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("rules.yaml"), std::string::npos);

  // A second failing start replaces the log.
  boxes_.clear();
  // A second failing run overwrites whatever the log held before.
  write_file(log_, "an older crash");
  run_windowed(seams());
  EXPECT_EQ(read_file(log_), first);
  // Checks that exactly one box appeared after the clear.
  crash_box();
}

TEST(CrashBox, ShowsTheLogPathAndTheLast800CodePointsOfTheReport) {
  std::string report = "zeq-env v0.2.0: 처리되지 않은 오류\n";
  // Each line is 12 code points, so the report is well over 800 and is cut.
  for (int i = 0; i < 100; ++i) report += "  가나다라마바사 😀\n";
  report += "std::runtime_error: 끝\n";
  const QString text = crash_box_text("/tmp/zeq-env-error.log", report);
  ASSERT_TRUE(text.startsWith("로그: /tmp/zeq-env-error.log\n\n")) << text.toStdString();
  const std::string tail = text.mid(28).toStdString();
  EXPECT_EQ(code_points(tail), 800u);
  EXPECT_TRUE(report.ends_with(tail));
  EXPECT_TRUE(tail.ends_with("std::runtime_error: 끝\n"));
}

}  // namespace
}  // namespace zeq::window::testing
