// The windowed road and its crash report: a failure that leaves the window goes to the
// crash log and into an error box, and the run still ends with 0.
#include "app/window/crash_log.hpp"
#include "app/window/window.hpp"
#include "app/window/windowed_mode.hpp"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace zeq::window {

namespace {

void crash_report(const WindowSeams& seams, std::exception_ptr failure) {
  std::string report;
  try {
    report = failure_report(failure);
  } catch (...) {
    report = report_text({}, "unknown", "");
  }
  std::cerr << report << std::flush;
  write_crash_log(report);
  try {
    QWidget hidden;
    hidden.hide();
    seams.message_box(&hidden, BoxKind::critical, QStringLiteral("ZEQ 실행 오류"),
                      crash_box_text(crash_log_path(), report));
  } catch (...) {
    // No window could be made: the crash log is all there is.
  }
}

QtMessageHandler previous_handler = nullptr;

// Qt aborts after a fatal message, most often because there is no display at all. The
// crash log is still written and the run ends as every windowed run does, with 0.
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (previous_handler) previous_handler(type, context, message);
    return;
  }
  const std::string report = report_text({"windowed_mode", "QApplication"}, "qFatal", message.toStdString());
  std::cerr << report << std::flush;
  write_crash_log(report);
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

QString crash_box_text(const std::filesystem::path& log, std::string_view report) {
  const std::string tail = last_code_points(report, 800);
  return QStringLiteral("로그: ") + QDir::toNativeSeparators(QString::fromStdU16String(log.u16string())) +
         QStringLiteral("\n\n") + QString::fromUtf8(tail.data(), static_cast<qsizetype>(tail.size()));
}

int run_windowed(const WindowSeams& seams) {
  try {
    in_frame("run_gui", [&] { run_gui(seams); });
  } catch (...) {
    crash_report(seams, std::current_exception());
  }
  return 0;
}

void windowed_mode() {
  // Qt sees only the program's name: the command line's options are not its own.
  static int argc = 1;
  static char program[] = "zeq-env";
  static char* argv[] = {program, nullptr};
  previous_handler = qInstallMessageHandler(on_qt_message);
  {
    std::optional<QApplication> app;
    try {
      app.emplace(argc, argv);
      run_windowed(default_seams());
    } catch (...) {
      const std::string report = failure_report(std::current_exception());
      std::cerr << report << std::flush;
      write_crash_log(report);
    }
  }
  // The update check or an analysis may still be running on its thread, inside the
  // network library or waiting for a tool. The process ends here without the exit
  // handlers, which would tear down what those threads still use.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace zeq::window
