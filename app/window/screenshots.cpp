// Renders the main window to PNG files for the documentation: as it opens, and after a
// pasted answer has been applied. Run it on a real display (or under xvfb-run) so that
// the fonts are the system's:
//
//   xvfb-run -a build/app/window/window_screenshots docs
#include "app/window/window.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace {

// Lets the window system map and paint the window.
void settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget* root, const QString& path) {
  const bool ok = root->grab().save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  zeq::window::WindowSeams seams = zeq::window::default_seams();
  seams.message_box = [](QWidget*, zeq::window::BoxKind, const QString& title, const QString& text) {
    std::printf("box %s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
  };
  auto root = zeq::window::build_window(seams);
  root->show();
  settle(500);
  bool ok = save(root.get(), dir + "/window-initial.png");

  root->findChild<QLineEdit*>("paste")->setText(QString::fromUtf8(
      R"({"platform": "game", "monetized": true, "accounts": false, "backend": true, "multiplayer": true, )"
      R"("name": "던전러너", "summary": "스팀 출시 2D 로그라이크, 온라인 리더보드", "emphasis": ["코어 루프", "리더보드 서버"]})"));
  root->findChild<QAbstractButton*>("apply_btn")->click();
  settle(300);
  ok = save(root.get(), dir + "/window-pasted.png") && ok;
  return ok ? 0 : 1;
}
