#pragma once
// The main window: construction, the role preview, the event loop, and the crash
// report for failures that leave them.
#include "app/window/crash_log.hpp"
#include "compiler/value.hpp"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QWidget;

namespace zeq::window {

enum class BoxKind { information, warning, critical };

// Everything the window asks of the world outside its widgets. Production values come
// from default_seams(); tests answer the boxes and the chooser themselves.
struct WindowSeams {
  // A modal message box; returns when the user has closed it.
  std::function<void(QWidget* parent, BoxKind kind, const QString& title, const QString& text)> message_box;
  // The directory chooser with its defaults; an empty text when cancelled.
  std::function<QString(QWidget* parent)> choose_directory;
  // Where config/ and 40_Skills/ are read from, afresh on every compile.
  std::filesystem::path data_root;
  // The start-up check: the manifest of a newer release, or none. Runs on a background
  // thread; not set: no check.
  std::function<std::optional<Value>()> check_update;
  // Installs the release at `url` (null: the build's release address) and returns once
  // the update script runs; throws with a description of what failed.
  std::function<void(const Value& url)> do_update;
  // Opens an address in the user's web browser.
  std::function<void(const QString& url)> open_url;
  // Installed program folder (the update button installs) or source tree (it opens the
  // release address in the browser).
  bool packaged = false;
};

WindowSeams default_seams();

// Builds the main window (not yet shown) and fills the output pane with the first
// preview. Throws when either fails. Needs a QApplication.
std::unique_ptr<QWidget> build_window(const WindowSeams& seams);

// build_window, then show it and run the event loop until it is closed.
void run_gui(const WindowSeams& seams);

// run_gui under the crash report: a failure that leaves it is written to the crash log
// and shown in the box "ZEQ 실행 오류". Always returns 0. Needs a QApplication.
int run_windowed(const WindowSeams& seams);

// The crash box's message: "로그: " and the log's path, an empty line, and the last 800
// code points of the report.
QString crash_box_text(const std::filesystem::path& log, std::string_view report);

}  // namespace zeq::window
