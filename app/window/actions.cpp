// The buttons' commands: analysis (in the background or by hand), applying an answer,
// and writing the documents.
#include "app/window/window_parts.hpp"
#include "compiler/compile.hpp"
#include "inference/extract.hpp"
#include "inference/infer.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

namespace zeq::window {

namespace {

void box(const Window& w, BoxKind kind, const char* title, const char* text) {
  w.seams.message_box(w.root, kind, QString::fromUtf8(title), QString::fromUtf8(text));
}

// `emphasis` as one text: a list's items joined by ", ", anything else as its text.
std::string items_text(const Value& emphasis) {
  if (!emphasis.is_array()) return text_of(emphasis);
  std::string out;
  bool first = true;
  for (const Value& item : emphasis) {
    out += (first ? "" : ", ") + text_of(item);
    first = false;
  }
  return out;
}

// The analysis thread: the description goes in, the answer (or null) comes back to the
// event loop as `done`. Touches no widget.
void work(const std::shared_ptr<Window>& w, const std::string& desc) {
  try {
    Value answer = inference::infer_profile(desc);
    post(*w->mailbox, guarded(w, "done", [w, answer = std::move(answer)] { done(*w, answer); }));
  } catch (...) {
    // Only running out of memory gets here; there is no widget this thread may tell.
  }
}

}  // namespace

void apply_inferred(const Window& w, const Value& v) {
  const Profile p = inference::profile_from(v);
  w.plat->setCurrentText(qtext(p.platform));
  const std::array<bool, 4> traits{p.monetized, p.accounts, p.backend, p.multiplayer};
  for (std::size_t i = 0; i < traits.size(); ++i) w.flags[i]->setChecked(traits[i]);
  const Value name = get(v, "name");
  if (truthy(name)) w.name->setText(qtext(text_of(name)));

  w.out->clear();
  std::string text = "📌 " + text_of(get(v, "summary", "")) + "\n";
  const Value emphasis = get(v, "emphasis");
  if (truthy(emphasis)) text += "중점: " + items_text(emphasis) + "\n";
  add_text(w.out, text);
  in_frame("preview", [&] { preview(w, true); });
}

void analyze(const std::shared_ptr<Window>& w) {
  const QString trimmed = w->desc->toPlainText().trimmed();
  if (trimmed.isEmpty()) {
    box(*w, BoxKind::information, "안내", "뭘 만들고 싶은지 적어주세요.");
    return;
  }
  const std::string desc = utf8(trimmed);
  if (!inference::codex_available()) {
    w->out->clear();
    add_text(w->out,
             "codex가 없어 자동 분석 불가.\n"
             "아래 프롬프트를 복사 → Claude/codex에 붙여넣고, 나온 JSON을 맨 아래 칸에 붙여넣고 [붙여넣기 적용].\n"
             "\n" +
                 inference::build_infer_prompt(desc));
    return;
  }
  w->status->setText(QStringLiteral("AI 분석 중… (codex, 최대 1~2분)"));
  w->ana_btn->setEnabled(false);
  try {
    // Detached: closing the window ends the process without waiting for the tool.
    std::thread(work, w, desc).detach();
  } catch (...) {
    w->ana_btn->setEnabled(true);
    throw;
  }
}

void done(const Window& w, const Value& answer) {
  w.ana_btn->setEnabled(true);
  if (answer.is_null()) {
    w.status->setText(QStringLiteral("분석 실패 — 직접 고르거나 다시 시도"));
    return;
  }
  w.status->setText(QStringLiteral("분석 완료 — 직종 확인, 필요하면 수정 후 [생성]"));
  in_frame("apply_inferred", [&] { apply_inferred(w, answer); });
}

void apply_pasted(const Window& w) {
  const Value v = inference::_last_json(utf8(w.paste->text()));
  if (!inference::is_inferred_profile(v)) {
    box(w, BoxKind::critical, "오류", "유효한 프로필 JSON이 아닙니다.");
    return;
  }
  in_frame("apply_inferred", [&] { apply_inferred(w, v); });
}

void generate(const Window& w) {
  const QString target = w.target->text().trimmed();
  std::error_code ec;
  if (target.isEmpty() || !std::filesystem::is_directory(to_path(target), ec)) {
    box(w, BoxKind::critical, "오류", "대상 폴더를 선택하세요.");
    return;
  }
  const CompileResult result = in_frame(
      "compile_env", [&] { return compiler::compile_env(profile(w), utf8(w.name->text()), w.seams.data_root); });
  const std::vector<std::string> written =
      in_frame("write_env", [&] { return compiler::write_env(to_path(target), result); });

  std::string files;
  for (const std::string& path : written) files += (files.empty() ? "" : ", ") + path;
  add_text(w.out, "\n\n✅ 작성: " + files + " → " + utf8(target) + " (기존은 .bak)");
  w.seams.message_box(w.root, BoxKind::information, QStringLiteral("완료"),
                      QString::number(written.size()) + QStringLiteral("개 파일 생성됨:\n") + target);
}

void browse(const Window& w) {
  const QString chosen = w.seams.choose_directory(w.root);
  if (!chosen.isEmpty()) w.target->setText(chosen);
}

void report_action_failure(const Window& w, std::exception_ptr failure) {
  try {
    std::cerr << failure_report(failure) << std::flush;
    w.seams.message_box(w.root, BoxKind::critical, QStringLiteral("오류"), qtext(failure_line(failure)));
  } catch (...) {
    // The report itself failed; the window runs on all the same.
  }
}

}  // namespace zeq::window
