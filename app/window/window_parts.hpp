#pragma once
// What the window's operations share: its widgets, the seams, and the way results come
// back from background threads. Only the window's own sources include this.
#include "app/window/window.hpp"
#include "compiler/text_file.hpp"
#include "compiler/types.hpp"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zeq::window {

// Where background threads post their results. `receiver` lives as long as the main
// window and is cleared, under the lock, when it goes; a result posted after that is
// dropped, and one still queued is discarded with the receiver.
struct Mailbox {
  std::mutex lock;
  QObject* receiver = nullptr;
};

// Runs `fn` on the event loop with zero delay, or drops it when the window is gone.
// Callable from any thread.
template <class F>
void post(Mailbox& box, F fn) {
  std::lock_guard guard(box.lock);
  if (box.receiver) QMetaObject::invokeMethod(box.receiver, std::move(fn), Qt::QueuedConnection);
}

inline constexpr std::array<std::string_view, 4> FLAG_KEYS{"monetized", "accounts", "backend", "multiplayer"};

// The widgets under their shared names. The pointers stay valid as long as `root`;
// every callback that holds this struct is owned by one of these widgets.
struct Window {
  WindowSeams seams;
  QWidget* root = nullptr;
  QWidget* frm = nullptr;
  QVBoxLayout* column = nullptr;  // frm's rows, top to bottom
  QPlainTextEdit* desc = nullptr;
  QLabel* status = nullptr;
  QPushButton* ana_btn = nullptr;
  QComboBox* plat = nullptr;
  std::array<QCheckBox*, 4> flags{};  // in FLAG_KEYS order
  QLineEdit* name = nullptr;
  QLineEdit* target = nullptr;
  QPlainTextEdit* out = nullptr;
  QLineEdit* paste = nullptr;
  QFrame* upd_bar = nullptr;
  QLabel* upd_msg = nullptr;  // created when the bar is shown
  std::shared_ptr<Mailbox> mailbox;
};

inline QString qtext(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string utf8(const QString& s) {
  return s.toStdString();
}
inline std::filesystem::path to_path(const QString& s) {
  return path_from_utf8(s.toStdString());
}

// Appends at the end of a text area without moving its view.
void add_text(QPlainTextEdit* area, std::string_view text);

Profile profile(const Window& w);
void preview(const Window& w, bool append = false);

// Button commands. Each reports its own failures (see guarded).
void analyze(const std::shared_ptr<Window>& w);
void apply_pasted(const Window& w);
void apply_inferred(const Window& w, const Value& v);
void done(const Window& w, const Value& answer);
void generate(const Window& w);
void browse(const Window& w);

// The update notice: the background check started during construction, the bar it
// shows, and the bar's button.
void _check_update(const std::shared_ptr<Window>& w);
void show(const std::shared_ptr<Window>& w, const Value& manifest);
void _start_update(const Window& w, const Value& manifest);

// Wraps an action so that no failure reaches Qt's event loop, where an exception is
// fatal: the failure report goes to standard error, its last line to the box "오류",
// and the window runs on.
void report_action_failure(const Window& w, std::exception_ptr failure);

template <class F>
auto guarded(std::shared_ptr<Window> w, const char* action, F fn) {
  return [w = std::move(w), action, fn = std::move(fn)]() {
    try {
      in_frame(action, fn);
    } catch (...) {
      report_action_failure(*w, std::current_exception());
    }
  };
}

}  // namespace zeq::window
