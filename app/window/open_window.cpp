#include "app/window/crash_log.hpp"
#include "app/window/windowed_mode.hpp"
#include "platform/platform.hpp"

#include <iostream>
#include <string>

namespace zeq::window {

int open_window() {
  std::string error;
  const auto entry =
      platform::library_function(platform::executable_path().parent_path() / ZEQ_WINDOW_MODULE, WINDOW_ENTRY, error);
  if (!entry) {
    // No module, no toolkit, no box: the crash log is all that can tell why.
    const std::string report = report_text({"main", "open_window"}, "module", error);
    std::cerr << report << std::flush;
    write_crash_log(report);
    return 0;
  }
  return reinterpret_cast<int (*)()>(entry)();
}

}  // namespace zeq::window
