#pragma once
#include "tests/test_files.hpp"
// Test support: a window built on a copy of the test data, with its boxes and directory
// chooser answered by the test, and a folder alone on PATH for fake assistant tools.
#include "app/window/window.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace zeq::window::testing {

namespace fs = std::filesystem;

struct Box {
  BoxKind kind;
  QString title;
  QString text;
};

using zeq::testing::read_file;
using zeq::testing::write_file;

inline fs::path make_temp_dir() {
  return zeq::testing::make_temp_dir("zeq-window-");
}

inline QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Runs the event loop until `done` holds or `ms` have passed; true when it holds.
inline bool wait_until(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = make_temp_dir();
    data_ = tmp_ / "data";
    fs::copy(ZEQ_TEST_DATA, data_, fs::copy_options::recursive);
    tools_ = tmp_ / "tools";
    fs::create_directory(tools_);
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    ::setenv("PATH", tools_.c_str(), 1);
  }

  void TearDown() override {
    root_.reset();
    QApplication::processEvents();
    if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
    std::error_code ec;
    fs::remove_all(tmp_, ec);
  }

  WindowSeams seams() {
    WindowSeams s;
    s.message_box = [this](QWidget*, BoxKind kind, const QString& title, const QString& text) {
      boxes_.push_back({kind, title, text});
    };
    s.choose_directory = [this](QWidget*) { return chooser_answer_; };
    s.data_root = data_;
    return s;
  }

  QWidget* open() {
    root_ = build_window(seams());
    root_->show();
    return root_.get();
  }

  template <class T>
  T* find(const char* name) const {
    T* w = root_->findChild<T*>(QString::fromLatin1(name));
    if (!w) ADD_FAILURE() << "no widget named " << name;
    return w;
  }

  void click(const char* name) { find<QAbstractButton>(name)->click(); }
  QString out() const { return find<QPlainTextEdit>("out")->toPlainText(); }

  // A fake assistant tool on PATH: a shell script running `body` after reading its
  // standard input into <name>.stdin beside itself.
  void tool(const std::string& name, std::string_view body) {
    const fs::path path = tools_ / name;
    write_file(path, "#!/bin/sh\nPATH=/usr/bin:/bin\nhere=$(dirname \"$0\")\ncat > \"$here/" + name + ".stdin\"\n" +
                         std::string(body));
    fs::permissions(path, fs::perms::owner_all);
  }

  fs::path tmp_, data_, tools_;
  std::optional<std::string> saved_path_;
  std::unique_ptr<QWidget> root_;
  std::vector<Box> boxes_;
  QString chooser_answer_;
};

}  // namespace zeq::window::testing
