// The windowed road up to the first preview on screen, then out: prints the wall-clock
// time (ns since the epoch) at which the window with its first preview was exposed and
// painted. window_start.py compares it with the time the process was started.
#include "app/window/window.hpp"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

int main() {
  static int argc = 1;
  static char program[] = "zeq-env";
  static char* argv[] = {program, nullptr};
  QApplication app(argc, argv);
  auto root = zeq::window::build_window(zeq::window::default_seams());
  root->show();
  while (!root->windowHandle() || !root->windowHandle()->isExposed())
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  root->repaint();  // the pane's text drawn before the clock is read
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  return 0;
}
