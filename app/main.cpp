// zeq-env: the environment compiler's entry point. One road per run: the update
// report, the window, or the headless compile.
#include "app/cli.hpp"
#include "app/headless.hpp"
#include "platform/platform.hpp"
#include "update/check.hpp"
#ifdef ZEQ_WITH_WINDOW
#include "app/window/windowed_mode.hpp"
#endif

#include <exception>
#include <iostream>

namespace zeq::app {

// The order is parse, then the update report, then the window, then the headless compile, so
// --check-update wins over --headless.
int run(const std::vector<std::string>& args) {
  auto parsed = parse_options(args);
  // Help and usage errors return their status, 0 or 2, unchanged.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options& opts = std::get<Options>(parsed);

  if (opts.check_update) return update::print_update_report(std::cout);
  if (!opts.headless) {
#ifdef ZEQ_WITH_WINDOW
    return window::open_window();
#else
    std::cerr << "zeq-env: 창 모드는 아직 이 빌드에 없습니다. --headless 로 실행하세요.\n";
    // Builds without the window exit with 3 unless --headless is given.
    return 3;
#endif
  }
  try {
    return run_headless(opts, platform::data_root());
  } catch (const std::exception& e) {
    // Flushed first, so that output already printed comes before the error message.
    std::cout.flush();
    std::cerr << "zeq-env: 오류: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace zeq::app

int main(int argc, char** argv) {
  // The console is set up before any parsing or printing happens.
  zeq::platform::init_console();
  return zeq::app::run(zeq::platform::command_line_arguments(argc, argv));
}
