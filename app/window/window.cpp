// The main window: its rows top to bottom, the role preview, the event loop.
#include "app/window/window.hpp"

#include "app/window/window_parts.hpp"
#include "compiler/compile.hpp"
#include "compiler/roles.hpp"
#include "inference/infer.hpp"
#include "platform/platform.hpp"
#include "update/check.hpp"
#include "update/do_update.hpp"
#include "zeq/build_config.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace zeq::window {

namespace {

// The check boxes' texts, in FLAG_KEYS order.
constexpr std::array<std::string_view, 4> FLAG_TEXTS{"수익화", "회원/로그인", "서버/DB", "멀티플레이어"};

// The last line of every preview. It carries no line feed, so anything added to the pane later,
// such as the completion line after generating, has to start with its own line feeds.
constexpr std::string_view HINT_LINE = "[생성] → 대상 폴더에 CLAUDE.md / .claude/settings.json / ZEQ_SETUP.md";

// Adds `w` to `column` with `above` and `below` pixels of empty space around it.
void add_row(QVBoxLayout* column, QWidget* w, int above, int below, int stretch = 0,
             Qt::Alignment align = Qt::Alignment()) {
  // A zero gap adds no spacer item. With the column's own spacing set to 0, each vertical gap
  // comes only from these two calls.
  if (above) column->addSpacing(above);
  column->addWidget(w, stretch, align);
  if (below) column->addSpacing(below);
}

// A left-anchored label row.
QLabel* add_label_row(QVBoxLayout* column, QWidget* parent, std::string_view text, int above = 0, int below = 0) {
  auto* label = new QLabel(qtext(text), parent);
  // Qt::AlignLeft keeps the label at its text width at the left edge, instead of letting it spread
  // across the column.
  add_row(column, label, above, below, 0, Qt::AlignLeft);
  return label;
}

// A row frame whose widgets line up from the left; the rest of the row stays empty.
QHBoxLayout* row_layout(QWidget* row) {
  // Zero margins and zero spacing mean the only gaps between a row's widgets are the ones
  // add_in_row asks for explicitly.
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// Places `w` in `row` with `left` and `right` pixels beside it.
void add_in_row(QHBoxLayout* row, QWidget* w, int left, int right, int stretch = 0) {
  if (left) row->addSpacing(left);
  row->addWidget(w, stretch);
  if (right) row->addSpacing(right);
}

// The width of an entry that shows `chars` digits, as its style draws it.
int chars_wide(QLineEdit* entry, int chars) {
  // The width is worked out in two steps. First comes the text width of `chars` zeros plus the
  // entry's text margins and 4 more pixels. Then the style grows that to a full line-edit size.
  // For example, if '0' advances 7 px and the margins are 0, 20 chars gives 140 + 4 = 144 px
  // before the style adds its frame.
  const QFontMetrics fm(entry->font());
  QStyleOptionFrame opt;
  opt.initFrom(entry);
  // Without the frame width in `opt`, sizeFromContents would size the entry as if it had no frame,
  // so it would come out narrower than the entry as drawn.
  opt.lineWidth = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, entry);
  const QMargins m = entry->textMargins();
  const QSize text(fm.horizontalAdvance(QString(chars, QLatin1Char('0'))) + m.left() + m.right() + 4, fm.height());
  return entry->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, entry).width();
}

// A text area that wraps at word boundaries and has no scroll bars.
QPlainTextEdit* text_area(QWidget* parent, const char* object_name) {
  auto* area = new QPlainTextEdit(parent);
  area->setObjectName(QLatin1String(object_name));
  // Wrapping to the widget width with no scroll bars keeps every line inside the visible width.
  // Only the fixed height set by lines_tall limits what shows at once.
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return area;
}

// The height of a text area that shows `lines` lines of its font.
int lines_tall(QPlainTextEdit* area, int lines) {
  // The height is the line spacing times `lines`, plus the frame and document margin on both top
  // and bottom. For example, spacing 17, frame 1 and margin 4 give 17*4 + 2*(1+4) = 78 px for four
  // lines. The margin is truncated to an int.
  const QFontMetrics fm(area->font());
  const int margin = static_cast<int>(area->document()->documentMargin());
  return fm.lineSpacing() * lines + 2 * (area->frameWidth() + margin);
}

QPushButton* button(QWidget* parent, std::string_view text, const char* object_name) {
  auto* b = new QPushButton(qtext(text), parent);
  // Tests and the window's find helpers look each button up by this object name.
  b->setObjectName(QLatin1String(object_name));
  b->setAutoDefault(false);
  return b;
}

// Maps each BoxKind to the matching static QMessageBox call. Each call is modal, so it returns
// only once the user closes it, as the message_box seam requires.
void production_box(QWidget* parent, BoxKind kind, const QString& title, const QString& text) {
  switch (kind) {
    case BoxKind::information:
      QMessageBox::information(parent, title, text);
      break;
    case BoxKind::warning:
      QMessageBox::warning(parent, title, text);
      break;
    case BoxKind::critical:
      QMessageBox::critical(parent, title, text);
      break;
  }
}

}  // namespace

// The production wiring of every seam. data_root and packaged are read once, here, while the
// update functions are looked up on each call.
WindowSeams default_seams() {
  WindowSeams seams;
  seams.message_box = production_box;
  seams.choose_directory = [](QWidget* parent) { return QFileDialog::getExistingDirectory(parent); };
  seams.data_root = platform::data_root();
  // Called on the check thread that _check_update starts, never on the GUI thread.
  seams.check_update = [] { return update::update_available(); };
  // The manifest's `url` value reaches this unchanged. A null value leaves the address to
  // update::do_update.
  seams.do_update = [](const Value& url) { update::do_update(url); };
  seams.open_url = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  seams.packaged = platform::is_packaged();
  return seams;
}

void add_text(QPlainTextEdit* area, std::string_view text) {
  // A cursor of its own: the area's cursor and view stay where the user left them.
  QTextCursor cursor(area->document());
  // The text is inserted right after the last character, with no line feed in between. Callers
  // bring their own, which is why a preview starts with "\n".
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(qtext(text));
}

// The argument order is the platform, then the four check boxes in FLAG_KEYS order. For example,
// only "backend" checked on "web" gives {"web", false, false, true, false}.
Profile profile(const Window& w) {
  return Profile{utf8(w.plat->currentText()), w.flags[0]->isChecked(), w.flags[1]->isChecked(), w.flags[2]->isChecked(),
                 w.flags[3]->isChecked()};
}

void preview(const Window& w, bool append) {
  // The compile runs before the pane is cleared. A compile that throws (for example, with
  // rules.yaml missing) therefore leaves the pane as it was. The data root is read afresh on each
  // call, so a repaired data file takes effect on the next preview.
  const CompileResult result = in_frame(
      "compile_env", [&] { return compiler::compile_env(profile(w), utf8(w.name->text()), w.seams.data_root); });
  // `append` keeps what is already in the pane, so lines written just before, such as an answer's
  // summary, stay above the new preview.
  if (!append) w.out->clear();
  // For example, 4 roles and 3 rules give "\n직종 4개 · 규칙 3개\n".
  std::string text =
      "\n직종 " + std::to_string(result.roles.size()) + "개 · 규칙 " + std::to_string(result.rule_count) + "개\n";
  for (const RoleEntry& role : result.roles) {
    // Each role line is two spaces, the icon, a space, the name, the domain label in brackets, and
    // the skill count. An empty icon therefore leaves three spaces, as in "   QA (공통) — 0스킬".
    text += "  " + text_of(role.icon) + " " + text_of(role.name) + " (" +
            std::string(compiler::domain_label(role.domain)) + ") — " + std::to_string(role.skills.size()) + "스킬\n";
  }
  text += "\n";
  text += HINT_LINE;
  add_text(w.out, text);
}

std::unique_ptr<QWidget> build_window(const WindowSeams& seams) {
  // The Window is shared. The button callbacks and the update check thread each hold a shared_ptr
  // to it, while the widgets it points to are owned by `root` through Qt parents.
  auto w = std::make_shared<Window>();
  w->seams = seams;
  w->mailbox = std::make_shared<Mailbox>();

  auto root = std::make_unique<QWidget>();
  w->root = root.get();
  root->setObjectName(QStringLiteral("root"));
  root->setWindowTitle(QStringLiteral("ZEQ 환경 컴파일러"));
  root->resize(760, 620);

  // Results of background threads go to this object; when the window goes, it goes
  // first and the mailbox stops taking them.
  auto* receiver = new QObject(root.get());
  w->mailbox->receiver = receiver;
  // The handler captures only the mailbox, not the Window. Clearing under the lock means a post()
  // on another thread either queues before this point (and its event is discarded along with the
  // receiver) or finds the receiver null and drops its result.
  QObject::connect(receiver, &QObject::destroyed, [box = w->mailbox] {
    std::lock_guard guard(box->lock);
    box->receiver = nullptr;
  });

  auto* outer = new QVBoxLayout(root.get());
  outer->setContentsMargins(0, 0, 0, 0);
  w->frm = new QWidget(root.get());
  w->frm->setObjectName(QStringLiteral("frm"));
  outer->addWidget(w->frm);
  QWidget* frm = w->frm;
  auto* col = new QVBoxLayout(frm);
  col->setContentsMargins(12, 12, 12, 12);
  // With zero spacing, every vertical gap in the column comes from add_row's `above` and `below`.
  col->setSpacing(0);
  // Kept so that show() can append the update bar after all the rows, long after construction.
  w->column = col;

  // 1, 2: headings.
  QLabel* heading = add_label_row(col, frm, "ZEQ — 프로젝트 환경 컴파일러  v" + std::string(build::PROGRAM_VERSION));
  QFont heading_font = heading->font();
  heading_font.setPointSize(14);
  heading_font.setBold(true);
  heading->setFont(heading_font);
  add_label_row(col, frm, "① 뭘 만들고 싶은지 적으면 ② AI가 분석해 직종·규칙·환경을 세팅합니다.", 0, 6);

  // The update notice bar: made now, placed only when a newer release is found.
  w->upd_bar = new QFrame(frm);
  w->upd_bar->setObjectName(QStringLiteral("upd_bar"));
  w->upd_bar->hide();
  // The check starts before the remaining rows exist. Its answer comes back only through the
  // mailbox as a queued call, which runs once the event loop does. By then every row is in place,
  // so the bar lands below the bottom row.
  _check_update(w);

  // 3, 4: the description.
  add_label_row(col, frm, "뭘 만들고 싶어?  (예: 스팀 출시 2D 로그라이크, 프리미엄, 온라인 리더보드)");
  w->desc = text_area(frm, "desc");
  w->desc->setFixedHeight(lines_tall(w->desc, 4));
  add_row(col, w->desc, 0, 0);

  // 5: analyze button and status line.
  auto* arow = new QWidget(frm);
  arow->setObjectName(QStringLiteral("arow"));
  add_row(col, arow, 4, 4);
  // An empty name means no assistant tool was found. The status line then describes the manual
  // copy-and-paste route.
  const std::string tool = inference::ai_available();
  auto* arow_layout = row_layout(arow);
  w->ana_btn = button(arow, "② AI 분석", "ana_btn");
  add_in_row(arow_layout, w->ana_btn, 0, 0);
  w->status = new QLabel(qtext(tool.empty() ? "codex/claude 없음 — [AI 분석] 누르면 수동(복사·붙여넣기) 안내"
                                            : tool + " 감지됨 — [AI 분석] 가능"),
                         arow);
  w->status->setObjectName(QStringLiteral("status"));
  add_in_row(arow_layout, w->status, 8, 8);
  arow_layout->addStretch(1);

  // 6, 7: the profile heading and the platform row.
  add_label_row(col, frm, "── AI가 추론한 프로필 (필요하면 수정) ──", 6, 0);
  auto* prow_plat = new QWidget(frm);
  prow_plat->setObjectName(QStringLiteral("row"));
  add_row(col, prow_plat, 2, 2);
  auto* row = row_layout(prow_plat);
  add_in_row(row, new QLabel(QStringLiteral("플랫폼"), prow_plat), 0, 0);
  w->plat = new QComboBox(prow_plat);
  w->plat->setObjectName(QStringLiteral("plat"));
  w->plat->addItems({QStringLiteral("game"), QStringLiteral("web"), QStringLiteral("app")});
  // "web" is the starting platform, which the first preview at the end of construction compiles.
  w->plat->setCurrentText(QStringLiteral("web"));
  // The combo box is sized for 7 characters of content, whatever its items are.
  w->plat->setMinimumContentsLength(7);
  w->plat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  add_in_row(row, w->plat, 4, 4);
  add_in_row(row,
             new QLabel(QStringLiteral("(최종 출시까지 필요한 직종을 다 잡습니다 — MVP는 그 안에 포함)"), prow_plat), 4,
             4);
  row->addStretch(1);

  // 8: the four traits.
  auto* frow_w = new QWidget(frm);
  frow_w->setObjectName(QStringLiteral("frow"));
  add_row(col, frow_w, 2, 2);
  auto* frow = row_layout(frow_w);
  for (std::size_t i = 0; i < FLAG_KEYS.size(); ++i) {
    w->flags[i] = new QCheckBox(qtext(FLAG_TEXTS[i]), frow_w);
    // The keys double as object names, so each box can be looked up by its trait key, for example
    // "backend".
    w->flags[i]->setObjectName(qtext(FLAG_KEYS[i]));
    add_in_row(frow, w->flags[i], 4, 4);
  }
  frow->addStretch(1);

  // 9: project name and target folder.
  auto* nrow_w = new QWidget(frm);
  nrow_w->setObjectName(QStringLiteral("nrow"));
  add_row(col, nrow_w, 2, 2);
  auto* nrow = row_layout(nrow_w);
  add_in_row(nrow, new QLabel(QStringLiteral("프로젝트명"), nrow_w), 0, 0);
  w->name = new QLineEdit(QStringLiteral("MyProject"), nrow_w);
  w->name->setObjectName(QStringLiteral("name"));
  // 20 zeros wide here and 30 for the target entry, whatever text they hold.
  w->name->setFixedWidth(chars_wide(w->name, 20));
  add_in_row(nrow, w->name, 4, 4);
  add_in_row(nrow, new QLabel(QStringLiteral("대상 폴더"), nrow_w), 0, 0);
  w->target = new QLineEdit(nrow_w);
  w->target->setObjectName(QStringLiteral("target"));
  w->target->setFixedWidth(chars_wide(w->target, 30));
  add_in_row(nrow, w->target, 4, 4);
  QPushButton* browse_btn = button(nrow_w, "찾기", "browse_btn");
  add_in_row(nrow, browse_btn, 0, 0);
  nrow->addStretch(1);

  // 10: the output pane takes all extra height.
  w->out = text_area(frm, "out");
  w->out->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // This is the only row with stretch 1, so all extra window height goes to the output pane.
  // Resizing the window 200 px taller makes exactly this pane 200 px taller.
  add_row(col, w->out, 6, 6, 1);

  // 11: the paste field stretches over its row.
  auto* prow_w = new QWidget(frm);
  prow_w->setObjectName(QStringLiteral("prow"));
  add_row(col, prow_w, 0, 0);
  auto* prow = row_layout(prow_w);
  w->paste = new QLineEdit(prow_w);
  w->paste->setObjectName(QStringLiteral("paste"));
  // The paste field has stretch 1 and there is no trailing addStretch, so the field takes all the
  // row's width that the button leaves.
  add_in_row(prow, w->paste, 0, 0, 1);
  QPushButton* apply_btn = button(prow_w, "붙여넣기 적용", "apply_btn");
  add_in_row(prow, apply_btn, 4, 4);

  // 12: preview and generate.
  auto* brow_w = new QWidget(frm);
  brow_w->setObjectName(QStringLiteral("brow"));
  add_row(col, brow_w, 2, 2);
  auto* brow = row_layout(brow_w);
  QPushButton* preview_btn = button(brow_w, "미리보기(직종)", "preview_btn");
  add_in_row(brow, preview_btn, 0, 0);
  QPushButton* gen_btn = button(brow_w, "생성", "gen_btn");
  add_in_row(brow, gen_btn, 6, 6);
  brow->addStretch(1);

  // The buttons' commands; each keeps its failures away from the event loop.
  QObject::connect(w->ana_btn, &QPushButton::clicked, guarded(w, "analyze", [w] { analyze(w); }));
  QObject::connect(apply_btn, &QPushButton::clicked, guarded(w, "apply_pasted", [w] { apply_pasted(*w); }));
  QObject::connect(preview_btn, &QPushButton::clicked, guarded(w, "preview", [w] { preview(*w, false); }));
  QObject::connect(gen_btn, &QPushButton::clicked, guarded(w, "generate", [w] { generate(*w); }));
  QObject::connect(browse_btn, &QPushButton::clicked, guarded(w, "browse", [w] { browse(*w); }));

  // Not guarded: a failing first preview throws out of build_window. That failure reaches
  // run_gui's in_frame instead of a box.
  in_frame("preview", [&] { preview(*w, false); });
  return root;
}

void run_gui(const WindowSeams& seams) {
  // `root` lives until exec returns. Destroying it then destroys the mailbox receiver, so results
  // from threads still running are dropped.
  std::unique_ptr<QWidget> root = in_frame("build_window", [&] { return build_window(seams); });
  root->show();
  // With Qt's default quit-on-last-window-closed, closing the window ends exec. run_gui returns
  // without waiting for any background thread.
  in_frame("event loop", [] { QApplication::exec(); });
}

}  // namespace zeq::window
