// The update notice: a background check at start-up, the bar below the bottom row when
// a newer release exists, and its button (install it, or open its address).
#include "app/window/window_parts.hpp"
#include "update/do_update.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>
#include <thread>

namespace zeq::window {

void _check_update(const std::shared_ptr<Window>& w) {
  if (!w->seams.check_update) return;
  try {
    // Detached: the process does not wait for the server when the window closes.
    std::thread([w] {
      try {
        std::optional<Value> manifest = w->seams.check_update();
        if (!manifest) return;
        post(*w->mailbox, guarded(w, "show", [w, manifest = std::move(*manifest)] { show(w, manifest); }));
      } catch (...) {
        // The check never bothers the user: no bar is all a failure leaves.
      }
    }).detach();
  } catch (...) {
    // No thread, no check; the window works as usual.
  }
}

void show(const std::shared_ptr<Window>& w, const Value& manifest) {
  QFrame* bar = w->upd_bar;
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  w->upd_msg = new QLabel(
      qtext("🔔 새 버전 v" + text_of(get(manifest, "version")) + " 있음 — " + text_of(get(manifest, "notes", ""))), bar);
  w->upd_msg->setObjectName(QStringLiteral("upd_msg"));
  layout->addWidget(w->upd_msg);
  auto* button = new QPushButton(QStringLiteral("업데이트"), bar);
  button->setObjectName(QStringLiteral("upd_btn"));
  button->setAutoDefault(false);
  layout->addSpacing(6);
  layout->addWidget(button);
  layout->addSpacing(6);
  layout->addStretch(1);
  QObject::connect(button, &QPushButton::clicked,
                   guarded(w, "_start_update", [w, manifest] { _start_update(*w, manifest); }));

  // The bar joins the column only now, so it comes after every row already there.
  w->column->addWidget(bar);
  w->column->addSpacing(6);
  bar->show();
}

void _start_update(const Window& w, const Value& manifest) {
  const Value url = get(manifest, "url");
  const std::string address = update::release_address(url);
  if (!w.seams.packaged) {
    w.seams.open_url(qtext(address));
    return;
  }
  try {
    w.upd_msg->setText(QStringLiteral("업데이트 받는 중… 곧 자동 재시작됩니다."));
    w.upd_msg->repaint();  // the event loop is blocked until do_update returns
    w.seams.do_update(url);
    w.root->close();
  } catch (...) {
    std::string error;
    try {
      throw;
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = failure_line(std::current_exception());
    }
    w.seams.message_box(w.root, BoxKind::warning, QStringLiteral("업데이트 실패"),
                        qtext("수동으로 받아주세요:\n" + address + "\n\n" + error));
  }
}

}  // namespace zeq::window
