// Renders the main window to PNG files for the documentation: as it opens, and after a
// pasted answer has been applied. Run it on a real display (or under xvfb-run) so that
// the fonts are the system's:
//
//   xvfb-run -a build/app/window/window_screenshots docs
//
// Given a manifest address, the CA that signed its server's certificate and a release
// public key, it checks that server instead and, once the update bar is shown, also
// saves the bar and the failure warning of a press in packaged mode (the release is
// downloaded and checked; nothing is ever launched). scripts/window-screenshots.sh sets
// up such a server with a bad release.
#include "app/window/window.hpp"
#include "update/check.hpp"
#include "update/do_update.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

// Lets the window system map and paint the window, until `done` holds or `ms` pass.
void settle(
    int ms, const std::function<bool()>& done = [] { return false; }) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms && !done()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget* widget, const QString& path) {
  const bool ok = widget->grab().save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  const bool with_update = argc > 4;

  zeq::window::WindowSeams seams = zeq::window::default_seams();
  seams.check_update = nullptr;
  if (with_update) {
    const std::string manifest = argv[2], ca = argv[3], key = argv[4];
    seams.check_update = [=] {
      zeq::update::ManifestSource source;
      source.url = manifest;
      source.ca_file = ca;
      return zeq::update::update_available(source);
    };
    seams.packaged = true;
    seams.do_update = [=](const zeq::Value& url) {
      zeq::update::UpdateSetup setup;
      setup.url = url;
      setup.ca_file = ca;
      setup.public_key = key;
      setup.temp_dir = std::filesystem::temp_directory_path() / "zeq-window-screenshots";
      setup.executable = setup.temp_dir / "program" / "zeq-env";
      setup.launch = [](auto&&...) { std::printf("the update script would run now\n"); };
      zeq::update::do_update(setup);
    };
  }
  if (!with_update) {
    seams.message_box = [](QWidget*, zeq::window::BoxKind, const QString& title, const QString& text) {
      std::printf("box %s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    };
  }
  auto root = zeq::window::build_window(seams);
  root->show();
  settle(500);
  bool ok = true;
  if (!with_update) {
    ok = save(root.get(), dir + "/window-initial.png");
    root->findChild<QLineEdit*>("paste")->setText(QString::fromUtf8(
        R"({"platform": "game", "monetized": true, "accounts": false, "backend": true, "multiplayer": true, )"
        R"("name": "던전러너", "summary": "스팀 출시 2D 로그라이크, 온라인 리더보드", "emphasis": ["코어 루프", "리더보드 서버"]})"));
    root->findChild<QAbstractButton*>("apply_btn")->click();
    settle(300);
    return save(root.get(), dir + "/window-pasted.png") && ok ? 0 : 1;
  }

  QWidget* bar = root->findChild<QWidget*>("upd_bar");
  settle(20000, [&] { return bar->isVisible(); });
  if (!bar->isVisible()) {
    std::printf("FAILED: no update bar\n");
    return 1;
  }
  settle(300);
  ok = save(root.get(), dir + "/window-update.png");

  // The warning is a real modal box: grab it from inside its own event loop, then close it.
  QTimer::singleShot(800, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      ok = save(box, dir + "/window-update-failed.png") && ok;
      box->close();
    } else {
      std::printf("FAILED: no warning box\n");
      ok = false;
    }
  });
  root->findChild<QAbstractButton*>("upd_btn")->click();
  return ok ? 0 : 1;
}
