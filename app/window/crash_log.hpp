#pragma once
// The failure report and the crash log of the windowed road. Free of Qt, so that the
// entry point can still write the log when the window cannot even be loaded.
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeq::window {

// A failure passing through carries the name of the call it left; the failure report
// lists these names as its stack of calls.
struct CallFrame {
  explicit CallFrame(std::string frame) : name(std::move(frame)) {}
  virtual ~CallFrame() = default;
  std::string name;
};

template <class F>
decltype(auto) in_frame(const char* name, F&& fn) {
  try {
    return std::forward<F>(fn)();
  } catch (...) {
    std::throw_with_nested(CallFrame{name});
  }
}

// A report: a heading, the calls (outermost first), and a last line "<kind>: <message>".
std::string report_text(const std::vector<std::string>& frames, std::string_view kind, std::string_view message);

// The text the runtime would print for `failure` if nobody caught it: report_text of
// the calls it passed through and of its innermost exception's type and message.
std::string failure_report(std::exception_ptr failure);

// Only that last line, without its line feed.
std::string failure_line(std::exception_ptr failure);

// The last `count` code points of `text` (UTF-8), or all of it when shorter.
std::string last_code_points(std::string_view text, std::size_t count);

// zeq-env-error.log in the system's temporary-files directory.
std::filesystem::path crash_log_path();

// Replaces the crash log with `report`, never through a link planted at its path. A
// failure to write is ignored.
void write_crash_log(std::string_view report);

}  // namespace zeq::window
