// The update notice against a real HTTPS server on 127.0.0.1 (the update tests' server
// and test CA): which manifests show the bar, where it goes, and what its button does.
#include "app/window/window_test_support.hpp"
#include "update/check.hpp"
#include "update/do_update.hpp"
#include "update/test_support.hpp"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <atomic>
#include <stdexcept>

namespace zeq::window::testing {
namespace {

namespace up = zeq::update::testing;
using up::EntryKind;
using up::https;
using up::ZipEntry;

const std::vector<ZipEntry> GOOD_RELEASE = {
    {"ZEQ-env/", "", EntryKind::directory},
    {"ZEQ-env/zeq-env", "new program"},
    {"ZEQ-env/config/roles.json", "{}"},
};

// Serves `entries` as files/`name`.zip with its signature, and returns its address.
std::string publish(const std::string& name, const std::vector<ZipEntry>& entries) {
  const fs::path zip = https().root / (name + ".zip");
  up::write_zip(zip, entries);
  up::sign(zip, "version=0.3.0", https().key);
  return up::url("files/" + name + ".zip");
}

class UpdateNotice : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Certificates, keys and signatures come from openssl and minisign on the real PATH.
    if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
    program_ = tmp_ / "program";
    fs::create_directories(program_);
    write_file(program_ / "zeq-env", "old program");
    fs::create_directories(tmp_ / "temp");
  }

  void TearDown() override {
    // The check thread holds this fixture's seams; let it finish first.
    wait_until([&] { return checks_done_ == checks_started_; });
    WindowTest::TearDown();
  }

  // Seams whose check asks the test server for files/`manifest`, and whose update
  // installs from it into a program folder of the test's own, launching nothing.
  WindowSeams update_seams(const std::string& manifest) {
    WindowSeams s = seams();
    s.check_update = [this, manifest] {
      ++checks_started_;
      update::ManifestSource source;
      source.url = up::url(manifest);
      source.ca_file = https().ca_file.string();
      auto answer = update::update_available(source);
      ++checks_done_;
      return answer;
    };
    s.do_update = [this](const Value& url) {
      update_urls_.push_back(url);
      update::UpdateSetup setup;
      setup.url = url;
      setup.ca_file = https().ca_file.string();
      setup.executable = program_ / "zeq-env";
      setup.temp_dir = tmp_ / "temp";
      setup.public_key = https().public_key;
      setup.launch = [this](const fs::path&, const fs::path&, const std::vector<platform::EnvVar>&) { ++launched_; };
      setup.stall_limit = std::chrono::seconds(2);
      update::do_update(setup);
    };
    s.open_url = [this](const QString& url) { opened_.push_back(url); };
    s.packaged = packaged_;
    return s;
  }

  QWidget* open_with(const std::string& manifest) {
    root_ = build_window(update_seams(manifest));
    root_->show();
    return root_.get();
  }

  // Serves `json` as the manifest and opens a window that checks it; returns once the
  // bar is shown.
  void open_with_bar(const std::string& json) {
    up::serve_file("manifest.json", json);
    open_with("files/manifest.json");
    ASSERT_TRUE(wait_until([&] { return find<QWidget>("upd_bar")->isVisible(); }));
  }

  QString notice() const { return find<QLabel>("upd_msg")->text(); }

  fs::path program_;
  bool packaged_ = true;
  std::atomic<int> checks_started_{0}, checks_done_{0};
  std::vector<Value> update_urls_;
  std::vector<QString> opened_;
  int launched_ = 0;
};

TEST_F(UpdateNotice, NoBarWithoutANewerRelease) {
  up::serve_file("same.json", R"({"version": "0.2.0", "notes": "같음"})");
  up::serve_file("older.json", R"({"version": "0.1.9"})");
  for (const char* manifest : {"status/404", "files/same.json", "files/older.json", "bom/same.json"}) {
    SCOPED_TRACE(manifest);
    const int before = checks_done_;
    open_with(manifest);
    ASSERT_TRUE(wait_until([&] { return checks_done_ > before; }));
    wait_until([] { return false; }, 200);  // room for a wrongly posted answer
    EXPECT_FALSE(find<QWidget>("upd_bar")->isVisible());
    EXPECT_EQ(root_->findChild<QLabel*>("upd_msg"), nullptr);
    EXPECT_EQ(out().count(q("직종")), 1) << "the window works as usual";
  }
}

TEST_F(UpdateNotice, ANewerReleaseShowsTheBarBelowTheBottomRow) {
  up::serve_file("new.json", R"({"version": "0.3.0", "url": "https://example.invalid/r.zip"})");
  open_with("files/new.json");
  // The answer arrives while nothing runs the event loop, as during construction: it
  // waits for the loop.
  for (int i = 0; i < 1000 && checks_done_ == 0; ++i) QThread::msleep(10);
  ASSERT_EQ(checks_done_, 1);
  QThread::msleep(100);
  EXPECT_FALSE(find<QWidget>("upd_bar")->isVisible());

  ASSERT_TRUE(wait_until([&] { return find<QWidget>("upd_bar")->isVisible(); }));
  EXPECT_EQ(notice(), q("🔔 새 버전 v0.3.0 있음 — "));
  EXPECT_EQ(find<QPushButton>("upd_btn")->text(), "업데이트");
  QLayout* column = find<QWidget>("frm")->layout();
  const int bar = column->indexOf(find<QWidget>("upd_bar"));
  EXPECT_GT(bar, column->indexOf(find<QWidget>("brow")));
  for (int i = bar + 1; i < column->count(); ++i) EXPECT_EQ(column->itemAt(i)->widget(), nullptr) << "only space below";
  QApplication::processEvents();
  const QWidget* gen = find<QWidget>("gen_btn");
  EXPECT_GT(find<QWidget>("upd_bar")->mapTo(root_.get(), QPoint(0, 0)).y(),
            gen->mapTo(root_.get(), QPoint(0, gen->height())).y());
}

TEST_F(UpdateNotice, NoticeTextShowsTheVersionAsWrittenAndTheNotes) {
  open_with_bar(R"({"version": " 0.3.0 ", "notes": "리더보드 추가"})");
  EXPECT_EQ(notice(), q("🔔 새 버전 v 0.3.0  있음 — 리더보드 추가"));
}

TEST_F(UpdateNotice, PackagedPressWithABadReleaseWarnsAndTheWindowRunsOn) {
  const struct {
    std::string name;
    std::vector<ZipEntry> entries;
    bool tamper;
    std::string error;  // line 4 starts with this
  } releases[] = {
      {"noexe", {{"ZEQ-env/other", "x"}}, false, "받은 zip에 실행파일이 없음"},
      {"tampered", GOOD_RELEASE, true, "릴리스 서명이 맞지 않음"},
  };
  for (const auto& release : releases) {
    SCOPED_TRACE(release.name);
    const std::string address = publish(release.name, release.entries);
    if (release.tamper) std::ofstream(https().root / (release.name + ".zip"), std::ios::app) << "extra";
    boxes_.clear();
    open_with_bar(R"({"version": "0.3.0", "url": ")" + address + R"("})");

    click("upd_btn");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::warning);
    EXPECT_EQ(boxes_[0].title, "업데이트 실패");
    const QStringList lines = boxes_[0].text.split('\n');
    ASSERT_EQ(lines.size(), 4) << boxes_[0].text.toStdString();
    EXPECT_EQ(lines[0], "수동으로 받아주세요:");
    EXPECT_EQ(lines[1], q(address));
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(lines[3].startsWith(q(release.error))) << lines[3].toStdString();
    EXPECT_EQ(notice(), q("업데이트 받는 중… 곧 자동 재시작됩니다."));
    EXPECT_TRUE(root_->isVisible());
    EXPECT_EQ(launched_, 0);
    EXPECT_EQ(read_file(program_ / "zeq-env"), "old program");
  }
}

TEST_F(UpdateNotice, ASecondPressRunsTheWholeUpdateAgain) {
  const std::string address = publish("retry", GOOD_RELEASE);
  std::ofstream(https().root / "retry.zip", std::ios::app) << "extra";
  open_with_bar(R"({"version": "0.3.0", "url": ")" + address + R"("})");
  click("upd_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(root_->isVisible());

  // The server now has a good release: the next press downloads anew, hands over to
  // the update script and closes the window.
  publish("retry", GOOD_RELEASE);
  click("upd_btn");
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(launched_, 1);
  EXPECT_FALSE(root_->isVisible());
  ASSERT_EQ(update_urls_.size(), 2u);
  EXPECT_EQ(update_urls_[1], address);
}

TEST_F(UpdateNotice, WithoutAnAddressTheBuildsReleaseAddressIsUsed) {
  up::serve_file("manifest.json", R"({"version": "0.3.0"})");
  WindowSeams s = update_seams("files/manifest.json");
  // The build's own address is no test server: the install itself is stood in for.
  s.do_update = [this](const Value& url) {
    update_urls_.push_back(url);
    throw std::runtime_error("릴리스를 받을 수 없음");
  };
  root_ = build_window(s);
  root_->show();
  ASSERT_TRUE(wait_until([&] { return find<QWidget>("upd_bar")->isVisible(); }));
  click("upd_btn");
  ASSERT_EQ(update_urls_.size(), 1u);
  EXPECT_TRUE(update_urls_[0].is_null()) << "a missing key passes no address";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, q("수동으로 받아주세요:\n" + update::UPDATE_ZIP_URL + "\n\n릴리스를 받을 수 없음"));
}

TEST_F(UpdateNotice, FromTheSourceTreeThePressOpensTheAddressInTheBrowser) {
  packaged_ = false;
  for (const auto& [json, address] : std::vector<std::pair<std::string, std::string>>{
           {R"({"version": "0.3.0", "url": "https://dl.example/ZEQ-env-0.3.0.zip"})",
            "https://dl.example/ZEQ-env-0.3.0.zip"},
           {R"({"version": "0.3.0"})", update::UPDATE_ZIP_URL}}) {
    opened_.clear();
    open_with_bar(json);
    const QString before = notice();
    click("upd_btn");
    EXPECT_EQ(opened_, std::vector<QString>{q(address)});
    EXPECT_EQ(notice(), before);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(update_urls_.empty());
    EXPECT_TRUE(root_->isVisible());
  }
}

TEST_F(UpdateNotice, AnAnswerAfterTheWindowClosedIsDropped) {
  std::atomic<bool> go{false};
  WindowSeams s = update_seams("files/none.json");
  s.check_update = [&]() -> std::optional<Value> {
    ++checks_started_;
    while (!go) QThread::msleep(5);
    ++checks_done_;
    return Value{{"version", "0.3.0"}};
  };
  root_ = build_window(s);
  root_->show();
  root_.reset();
  go = true;
  ASSERT_TRUE(wait_until([&] { return checks_done_ == 1; }));
  wait_until([] { return false; }, 200);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace zeq::window::testing
