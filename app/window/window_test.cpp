// The main window driven through its widgets: the initial form, the role preview, the
// analysis (by hand and with a fake assistant), applying answers and generating.
#include "app/window/window_test_support.hpp"
#include "compiler/compile.hpp"
#include "inference/infer.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>

namespace zeq::window::testing {
namespace {

// Written out again rather than shared with the window's source, so the expected pane text does
// not follow a change there.
constexpr std::string_view HINT = "[생성] → 대상 폴더에 CLAUDE.md / .claude/settings.json / ZEQ_SETUP.md";

// What a preview leaves in the pane: an empty line, the count line, the role lines, an
// empty line and the hint, which ends without a line feed.
QString preview_of(std::string_view count, const std::vector<std::string_view>& roles) {
  // For example, preview_of("직종 0개 · 규칙 3개", {}) yields "\n직종 0개 · 규칙 3개\n\n" followed by the
  // hint, which is exactly what an empty roles.json must produce.
  std::string text = "\n" + std::string(count) + "\n";
  for (auto role : roles) text += std::string(role) + "\n";
  return q(text + "\n" + std::string(HINT));
}

// The pane for the starting form ("web", no trait checked) against the fixture's data root. The QA
// role has an empty icon, hence its three leading spaces.
const QString WEB =
    preview_of("직종 4개 · 규칙 3개", {"  🧭 기획 (공통) — 2스킬", "   QA (공통) — 0스킬",
                                       "  🖥️ 프론트엔드 (웹) — 2스킬", "  🚀 출시 (횡단) — 1스킬"});
// Checking backend on "web" adds the server role between the front-end and release roles, so the
// count goes from 4 to 5.
const QString WEB_BACKEND =
    preview_of("직종 5개 · 규칙 3개", {"  🧭 기획 (공통) — 2스킬", "   QA (공통) — 0스킬",
                                       "  🖥️ 프론트엔드 (웹) — 2스킬",
                                       "  🗄️ 서버 (횡단) — 1스킬", "  🚀 출시 (횡단) — 1스킬"});
const QString GAME = preview_of("직종 4개 · 규칙 3개", {"  🧭 기획 (공통) — 2스킬", "   QA (공통) — 0스킬",
                                                        "  🎮 게임 디자인 (게임) — 1스킬", "  🚀 출시 (횡단) — 1스킬"});
// "game" with only monetized checked. In this data the server role appears along with the
// monetization role, so the count is 6.
const QString GAME_MONETIZED =
    preview_of("직종 6개 · 규칙 3개",
               {"  🧭 기획 (공통) — 2스킬", "   QA (공통) — 0스킬", "  🎮 게임 디자인 (게임) — 1스킬",
                "  🗄️ 서버 (횡단) — 1스킬", "  🚀 출시 (횡단) — 1스킬", "  💰 수익화 (횡단) — 1스킬"});
// "app" with monetized and backend checked, which the paste test arrives at. This profile counts 2
// rules, where the others count 3.
const QString APP_MONETIZED =
    preview_of("직종 6개 · 규칙 2개",
               {"  🧭 기획 (공통) — 2스킬", "   QA (공통) — 0스킬", "  📱 모바일 (앱) — 1스킬",
                "  🗄️ 서버 (횡단) — 1스킬", "  🚀 출시 (횡단) — 1스킬", "  💰 수익화 (횡단) — 1스킬"});

// The status line expected when neither assistant tool is found at start.
const QString NO_TOOL = QStringLiteral("codex/claude 없음 — [AI 분석] 누르면 수동(복사·붙여넣기) 안내");

// The editable profile fields as read back from the widgets, with the flags in FLAG_KEYS order.
struct Form {
  QString plat;
  std::array<bool, 4> flags;
  QString name;
};

class Window : public WindowTest {
 protected:
  Form form() const {
    return {find<QComboBox>("plat")->currentText(),
            {find<QCheckBox>("monetized")->isChecked(), find<QCheckBox>("accounts")->isChecked(),
             find<QCheckBox>("backend")->isChecked(), find<QCheckBox>("multiplayer")->isChecked()},
            find<QLineEdit>("name")->text()};
  }
  void expect_form(const Form& want) const {
    const Form got = form();
    EXPECT_EQ(got.plat, want.plat);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.name, want.name);
  }
  void paste(std::string_view text) {
    find<QLineEdit>("paste")->setText(q(text));
    click("apply_btn");
  }
  // The top edge in root coordinates, so widgets in different row frames can be compared.
  int y_of(const char* name) const {
    QWidget* w = find<QWidget>(name);
    return w->mapTo(root_.get(), QPoint(0, 0)).y();
  }
};

TEST_F(Window, OpensWithTheInitialFormAndTheFirstPreview) {
  QWidget* root = open();
  EXPECT_EQ(root->windowTitle(), QStringLiteral("ZEQ 환경 컴파일러"));
  EXPECT_EQ(root->size(), QSize(760, 620));
  expect_form({"web", {false, false, false, false}, "MyProject"});
  QComboBox* plat = find<QComboBox>("plat");
  ASSERT_EQ(plat->count(), 3);
  EXPECT_EQ(plat->itemText(0), "game");
  EXPECT_EQ(plat->itemText(1), "web");
  EXPECT_EQ(plat->itemText(2), "app");
  EXPECT_FALSE(plat->isEditable());
  EXPECT_TRUE(find<QPlainTextEdit>("desc")->toPlainText().isEmpty());
  EXPECT_TRUE(find<QLineEdit>("target")->text().isEmpty());
  EXPECT_TRUE(find<QLineEdit>("paste")->text().isEmpty());
  EXPECT_EQ(find<QLabel>("status")->text(), NO_TOOL);
  EXPECT_TRUE(find<QPushButton>("ana_btn")->isEnabled());
  EXPECT_EQ(out(), WEB);
  EXPECT_FALSE(find<QWidget>("upd_bar")->isVisible());
  EXPECT_FALSE(find<QPlainTextEdit>("out")->isReadOnly());
  EXPECT_FALSE(find<QPlainTextEdit>("desc")->isReadOnly());

  // The texts of the fixed labels and buttons, and the rows in their order.
  std::vector<QString> labels;
  for (QLabel* label : root->findChildren<QLabel*>()) labels.push_back(label->text());
  // The heading carries the build's version, which these tests expect to be 0.2.0.
  for (const char* text :
       {"ZEQ — 프로젝트 환경 컴파일러  v0.2.0", "① 뭘 만들고 싶은지 적으면 ② AI가 분석해 직종·규칙·환경을 세팅합니다.",
        "뭘 만들고 싶어?  (예: 스팀 출시 2D 로그라이크, 프리미엄, 온라인 리더보드)",
        "── AI가 추론한 프로필 (필요하면 수정) ──", "플랫폼",
        "(최종 출시까지 필요한 직종을 다 잡습니다 — MVP는 그 안에 포함)", "프로젝트명", "대상 폴더"}) {
    EXPECT_NE(std::find(labels.begin(), labels.end(), QString::fromUtf8(text)), labels.end()) << text;
  }
  EXPECT_EQ(find<QPushButton>("ana_btn")->text(), "② AI 분석");
  EXPECT_EQ(find<QPushButton>("apply_btn")->text(), "붙여넣기 적용");
  EXPECT_EQ(find<QPushButton>("preview_btn")->text(), "미리보기(직종)");
  EXPECT_EQ(find<QPushButton>("gen_btn")->text(), "생성");
  EXPECT_EQ(find<QPushButton>("browse_btn")->text(), "찾기");
  EXPECT_EQ(find<QCheckBox>("monetized")->text(), "수익화");
  EXPECT_EQ(find<QCheckBox>("accounts")->text(), "회원/로그인");
  EXPECT_EQ(find<QCheckBox>("backend")->text(), "서버/DB");
  EXPECT_EQ(find<QCheckBox>("multiplayer")->text(), "멀티플레이어");
  // Strictly increasing tops: the rows appear in this order and no two of them share a line.
  // adjacent_find rejects equal neighbours.
  const std::vector<int> ys{y_of("desc"), y_of("ana_btn"), y_of("plat"),  y_of("backend"),
                            y_of("name"), y_of("out"),     y_of("paste"), y_of("gen_btn")};
  EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()) && std::adjacent_find(ys.begin(), ys.end()) == ys.end());

  // Only the output pane takes extra height.
  const int desc_h = find<QWidget>("desc")->height(), out_h = find<QWidget>("out")->height();
  // The window is made 200 px taller. The next lines check that the description keeps its height
  // and the output pane takes all 200 px.
  root->resize(760, 820);
  QApplication::processEvents();
  EXPECT_EQ(find<QWidget>("desc")->height(), desc_h);
  EXPECT_EQ(find<QWidget>("out")->height(), out_h + 200);
}

TEST_F(Window, StatusLineNamesTheToolFoundAtStart) {
  const struct {
    std::vector<std::string> tools;
    const char* status;
  } cases[] = {
      {{"codex"}, "codex 감지됨 — [AI 분석] 가능"},
      {{"claude"}, "claude 감지됨 — [AI 분석] 가능"},
      {{"claude", "codex"}, "codex 감지됨 — [AI 분석] 가능"},
  };
  for (const auto& c : cases) {
    for (const auto& name : c.tools) tool(name, "exit 0\n");
    open();
    EXPECT_EQ(find<QLabel>("status")->text(), QString::fromUtf8(c.status));
    // The tools are removed after each case so that the next case finds only its own.
    for (const auto& name : c.tools) fs::remove(tools_ / name);
  }
}

TEST_F(Window, PreviewShowsTheFormsProfileAndReplacesThePane) {
  open();
  find<QCheckBox>("backend")->setChecked(true);
  // The form's widgets have no effect on the pane until a preview is asked for.
  EXPECT_EQ(out(), WEB) << "changing the form does not refresh the pane";
  click("preview_btn");
  EXPECT_EQ(out(), WEB_BACKEND);
  click("preview_btn");
  EXPECT_EQ(out(), WEB_BACKEND) << "a second preview replaces the first";

  find<QComboBox>("plat")->setCurrentText("game");
  find<QCheckBox>("backend")->setChecked(false);
  click("preview_btn");
  EXPECT_EQ(out(), GAME);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Window, PreviewOfAProfileWithoutRoles) {
  // A roles file with no domains yields no role lines. The rule count still comes from the rules
  // file.
  write_file(data_ / "config" / "roles.json", R"({"domains": {}})");
  open();
  EXPECT_EQ(out(), q("\n직종 0개 · 규칙 3개\n\n") + q(HINT));
}

TEST_F(Window, BrowseSetsTheTargetUnlessCancelled) {
  open();
  find<QLineEdit>("target")->setText("typed");
  // An empty answer from the chooser stands for a cancelled dialog and must leave the typed target
  // alone.
  chooser_answer_ = "";
  click("browse_btn");
  EXPECT_EQ(find<QLineEdit>("target")->text(), "typed");
  chooser_answer_ = "/some/폴더";
  click("browse_btn");
  EXPECT_EQ(find<QLineEdit>("target")->text(), "/some/폴더");
}

TEST_F(Window, PastedAnswerFillsTheFormAndThePane) {
  open();
  // Only the last JSON object in the text counts. Its values are read loosely: true and the string
  // "false" both check a box, while 0 and null leave it unchecked. The form below shows this.
  paste(R"(Sure! {"platform": "web"} and the final one:
```json
{"platform": "app", "monetized": true, "accounts": 0, "backend": "false", "multiplayer": null,
 "name": "가계부", "summary": "개인 가계부 앱", "emphasis": ["결제", "동기화"]}
```)");
  expect_form({"app", {true, false, true, false}, "가계부"});
  // The summary line, then the emphases joined by ", ". The preview follows in the same pane
  // instead of replacing them.
  EXPECT_EQ(out(), q("📌 개인 가계부 앱\n중점: 결제, 동기화\n") + APP_MONETIZED);
  EXPECT_EQ(find<QLabel>("status")->text(), NO_TOOL) << "pasting leaves the status line";
  EXPECT_FALSE(find<QLineEdit>("paste")->text().isEmpty()) << "the paste field keeps its text";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Window, PastedAnswerWithOnlyAPlatform) {
  open();
  for (const char* flag : {"monetized", "accounts", "backend", "multiplayer"}) find<QCheckBox>(flag)->setChecked(true);
  find<QLineEdit>("name")->setText("그대로");
  paste(R"({"platform": "game"})");
  // Traits the answer leaves out become unchecked, while a missing name keeps the typed one. A
  // missing summary still writes "📌 " on its own line.
  expect_form({"game", {false, false, false, false}, "그대로"});
  EXPECT_EQ(out(), q("📌 \n") + GAME);

  // An empty name and an empty emphasis change nothing and add no line.
  paste(R"({"platform": "game", "name": "", "summary": "요약", "emphasis": []})");
  expect_form({"game", {false, false, false, false}, "그대로"});
  EXPECT_EQ(out(), q("📌 요약\n") + GAME);
}

TEST_F(Window, PastedTextWithoutAValidAnswerChangesNothing) {
  open();
  find<QLineEdit>("name")->setText("keep");
  // Each text lacks a valid profile: no text, no JSON, no platform, an unknown or upper-case
  // platform, a null or list platform, or an unclosed object. Each must give one critical box and
  // leave the form and pane untouched.
  for (const char* text : {"", "no json here", "{}", R"({"monetized": true})", R"({"platform": "GAME"})",
                           R"({"platform": null})", R"({"platform": ["game"]})", R"({"platform": "web")"}) {
    boxes_.clear();
    paste(text);
    ASSERT_EQ(boxes_.size(), 1u) << text;
    EXPECT_EQ(boxes_[0].kind, BoxKind::critical);
    EXPECT_EQ(boxes_[0].title, "오류");
    EXPECT_EQ(boxes_[0].text, "유효한 프로필 JSON이 아닙니다.");
    expect_form({"web", {false, false, false, false}, "keep"});
    EXPECT_EQ(out(), WEB);
  }
}

TEST_F(Window, AnalyzeWithoutADescriptionAsksForOne) {
  open();
  // Blanks of every kind, including the ideographic space U+3000, count as no description.
  find<QPlainTextEdit>("desc")->setPlainText(" \n\t\u3000\n");
  click("ana_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, BoxKind::information);
  EXPECT_EQ(boxes_[0].title, "안내");
  EXPECT_EQ(boxes_[0].text, "뭘 만들고 싶은지 적어주세요.");
  EXPECT_EQ(out(), WEB);
}

TEST_F(Window, AnalyzeWithoutAToolShowsThePromptToRunByHand) {
  open();
  find<QPlainTextEdit>("desc")->setPlainText("\n  스팀 출시 2D 로그라이크\n멀티 없음  \n");
  click("ana_btn");
  // The prompt is built from the trimmed description. The outer blanks and line feeds go, while
  // the inner line break stays.
  EXPECT_EQ(out(),
            q("codex가 없어 자동 분석 불가.\n"
              "아래 프롬프트를 복사 → Claude/codex에 붙여넣고, 나온 JSON을 맨 아래 칸에 붙여넣고 [붙여넣기 적용].\n"
              "\n") +
                q(inference::build_infer_prompt("스팀 출시 2D 로그라이크\n멀티 없음")));
  EXPECT_EQ(find<QLabel>("status")->text(), NO_TOOL);
  EXPECT_TRUE(find<QPushButton>("ana_btn")->isEnabled());
  EXPECT_TRUE(boxes_.empty());
  expect_form({"web", {false, false, false, false}, "MyProject"});
}

// The fake codex waits for the test's go-ahead, so the running state can be observed.
constexpr std::string_view WAIT_FOR_GO =
    "n=0; while [ ! -e \"$here/go\" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n";

TEST_F(Window, AnalysisRunsTheToolInTheBackgroundAndAppliesItsAnswer) {
  tool(
      "codex",
      std::string(WAIT_FOR_GO) +
          R"(echo 'thinking... {"platform": "game", "monetized": 1, "name": "던전", "summary": "로그라이크", "emphasis": ["코어 루프"]}')"
          "\n");
  open();
  find<QPlainTextEdit>("desc")->setPlainText("  스팀 로그라이크  ");
  click("ana_btn");
  auto* ana = find<QPushButton>("ana_btn");
  // While the tool runs, the button is disabled and the status line names the tool.
  EXPECT_FALSE(ana->isEnabled());
  EXPECT_EQ(find<QLabel>("status")->text(), "AI 분석 중… (codex, 최대 1~2분)");

  // The window stays usable meanwhile.
  find<QCheckBox>("backend")->setChecked(true);
  click("preview_btn");
  EXPECT_EQ(out(), WEB_BACKEND);

  // The fake tool waits for this file, polling every 0.05 s for up to 600 rounds (30 s), before it
  // answers.
  write_file(tools_ / "go", "");
  ASSERT_TRUE(wait_until([&] { return ana->isEnabled(); }));
  EXPECT_EQ(find<QLabel>("status")->text(), "분석 완료 — 직종 확인, 필요하면 수정 후 [생성]");
  // The answer's monetized value 1 checks the box, and its name replaces "MyProject".
  expect_form({"game", {true, false, false, false}, "던전"});
  EXPECT_EQ(out(), q("📌 로그라이크\n중점: 코어 루프\n") + GAME_MONETIZED);
  // The tool reads the prompt on standard input, built from the trimmed description.
  EXPECT_EQ(read_file(tools_ / "codex.stdin"), inference::build_infer_prompt("스팀 로그라이크"));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Window, AnalysisWithoutAnAnswerReportsItInTheStatusLine) {
  tool("codex", "echo 'no idea'\n");
  // Neither tool's output gives a valid profile: one has no JSON and the other names an unknown
  // platform.
  tool("claude", R"(echo '{"platform": "desktop"}')"
                 "\n");
  open();
  find<QPlainTextEdit>("desc")->setPlainText("뭔가");
  click("ana_btn");
  auto* ana = find<QPushButton>("ana_btn");
  ASSERT_TRUE(wait_until([&] { return ana->isEnabled(); }));
  EXPECT_EQ(find<QLabel>("status")->text(), "분석 실패 — 직접 고르거나 다시 시도");
  expect_form({"web", {false, false, false, false}, "MyProject"});
  EXPECT_EQ(out(), WEB);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Window, AnswerArrivingAfterTheWindowClosedIsDropped) {
  tool("codex", std::string(WAIT_FOR_GO) + R"(echo '{"platform": "game"}')"
                                           "\ntouch \"$here/finished\"\n");
  open();
  find<QPlainTextEdit>("desc")->setPlainText("게임");
  click("ana_btn");
  // Destroying the window clears the mailbox's receiver. The answer that the tool gives afterwards
  // must then be dropped without a box or a crash.
  root_.reset();
  write_file(tools_ / "go", "");
  ASSERT_TRUE(wait_until([&] { return fs::exists(tools_ / "finished"); }));
  // The thread posts right after the tool ends; give it time to try.
  wait_until([] { return false; }, 300);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Window, ClosingTheWindowDoesNotWaitForTheAssistant) {
  tool("codex", std::string(WAIT_FOR_GO) + R"(echo '{"platform": "game"}')"
                                           "\ntouch \"$here/finished\"\n");
  // The zero-delay timer fires once run_gui's event loop runs. It fills the description, starts
  // the analysis and closes the window in one go.
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() != "root" || !top->isVisible()) continue;
      top->findChild<QPlainTextEdit*>("desc")->setPlainText("게임");
      top->findChild<QPushButton*>("ana_btn")->click();
      top->close();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  run_gui(seams());
  // The tool still waits for its go file (up to 30 s), so returning within 5 s shows that the loop
  // ended without waiting for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(wait_until([&] { return fs::exists(tools_ / "codex.stdin"); })) << "the tool runs on";
  // The tool had not finished when run_gui returned.
  EXPECT_FALSE(fs::exists(tools_ / "finished"));
  write_file(tools_ / "go", "");
  EXPECT_TRUE(wait_until([&] { return fs::exists(tools_ / "finished"); }));
}

TEST_F(Window, GenerateRefusesAMissingTarget) {
  open();
  write_file(tmp_ / "a-file", "x");
  // Each target is refused: empty, blanks only, a path that does not exist, and a file. None of
  // them creates anything.
  for (const std::string& target :
       {std::string(), std::string("   "), (tmp_ / "nowhere").string(), (tmp_ / "a-file").string()}) {
    boxes_.clear();
    find<QLineEdit>("target")->setText(q(target));
    click("gen_btn");
    ASSERT_EQ(boxes_.size(), 1u) << target;
    EXPECT_EQ(boxes_[0].kind, BoxKind::critical);
    EXPECT_EQ(boxes_[0].title, "오류");
    EXPECT_EQ(boxes_[0].text, "대상 폴더를 선택하세요.");
    EXPECT_EQ(out(), WEB);
  }
  EXPECT_FALSE(fs::exists(tmp_ / "nowhere"));
}

TEST_F(Window, GenerateWritesTheFormsProfileIntoTheTrimmedTarget) {
  open();
  const fs::path dir = tmp_ / "대상 폴더";
  fs::create_directory(dir);
  const QString shown = q(dir.string());
  // Blanks around the path are trimmed before it is used, and the message shows the trimmed path.
  find<QLineEdit>("target")->setText("  " + shown + "\t");
  find<QCheckBox>("backend")->setChecked(true);  // no new preview
  find<QLineEdit>("name")->setText("첫째");
  click("gen_btn");

  const QString line = q("\n\n✅ 작성: CLAUDE.md, .claude/settings.json, ZEQ_SETUP.md → ") + shown + q(" (기존은 .bak)");
  EXPECT_EQ(out(), WEB + line) << "the old preview stays; the completion line is added";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, BoxKind::information);
  EXPECT_EQ(boxes_[0].title, "완료");
  EXPECT_EQ(boxes_[0].text, q("3개 파일 생성됨:\n") + shown);
  // The files must match a compile of the form's values (backend checked, name "첫째"), even though
  // the pane still shows the older preview.
  const CompileResult first = compiler::compile_env({"web", false, false, true, false}, "첫째", data_);
  for (const auto& [path, text] : first.files) EXPECT_EQ(read_file(dir / path), text) << path;
  EXPECT_FALSE(fs::exists(dir / "CLAUDE.md.bak"));

  // Again into the same folder: the first run's texts go to the backups.
  find<QLineEdit>("name")->setText("둘째");
  click("gen_btn");
  EXPECT_EQ(out(), WEB + line + line);
  EXPECT_EQ(boxes_.size(), 2u);
  const CompileResult second = compiler::compile_env({"web", false, false, true, false}, "둘째", data_);
  for (std::size_t i = 0; i < second.files.size(); ++i) {
    EXPECT_EQ(read_file(dir / second.files[i].first), second.files[i].second);
    // The second run moves each file of the first run to its ".bak", file for file in the same
    // order.
    EXPECT_EQ(read_file(dir / (second.files[i].first + ".bak")), first.files[i].second);
  }
}

TEST_F(Window, FailingActionsLeaveTheWindowOpenAndUsable) {
  open();
  const fs::path rules = data_ / "config" / "rules.yaml";
  const std::string saved = *read_file(rules);
  // Without rules.yaml every compile fails, so previewing, applying and generating each show an
  // error box.
  fs::remove(rules);
  const fs::path dir = tmp_ / "out";
  fs::create_directory(dir);
  find<QLineEdit>("target")->setText(q(dir.string()));

  click("gen_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, BoxKind::critical);
  EXPECT_EQ(boxes_[0].title, "오류");
  EXPECT_TRUE(boxes_[0].text.contains("rules.yaml")) << boxes_[0].text.toStdString();
  // Nothing is written, since the compile runs and fails before any file goes into the folder.
  EXPECT_TRUE(fs::is_empty(dir)) << "a failing compile writes nothing";
  EXPECT_EQ(out(), WEB);

  click("preview_btn");
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(out(), WEB) << "a failing preview leaves the pane";

  // Applying an answer sets the form and the summary, then stops at the preview.
  paste(R"({"platform": "game", "summary": "요약", "emphasis": ["a"]})");
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(find<QComboBox>("plat")->currentText(), "game");
  EXPECT_EQ(out(), q("📌 요약\n중점: a\n"));

  // The data root is read afresh on each compile, so restoring the file is enough for the next
  // preview and generate to succeed.
  write_file(rules, saved);
  EXPECT_TRUE(root_->isVisible());
  click("preview_btn");
  EXPECT_EQ(out(), GAME);
  click("gen_btn");
  EXPECT_TRUE(fs::exists(dir / "CLAUDE.md"));
  EXPECT_EQ(boxes_.size(), 4u);
  EXPECT_EQ(boxes_.back().title, "완료");
}

}  // namespace
}  // namespace zeq::window::testing
