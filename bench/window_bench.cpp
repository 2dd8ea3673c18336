// A click on "미리보기(직종)": compile from the data files, rewrite the pane, repaint.
//
//   QT_QPA_PLATFORM=offscreen build/bench/window_bench
#include "app/window/window.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

void PreviewClick(benchmark::State& state) {
  zeq::window::WindowSeams seams = zeq::window::default_seams();
  // Any message box during the run marks the benchmark as failed and carries the box's text.
  seams.message_box = [&](QWidget*, zeq::window::BoxKind, const QString&, const QString& text) {
    state.SkipWithError(text.toStdString().c_str());
  };
  auto root = zeq::window::build_window(seams);
  root->show();
  // Lets the newly shown window finish its pending events before timing starts.
  QApplication::processEvents();
  auto* button = root->findChild<QAbstractButton*>("preview_btn");
  for (auto _ : state) {
    button->click();
    // repaint paints synchronously, so each iteration includes the drawing of the rewritten pane.
    root->repaint();
  }
}
BENCHMARK(PreviewClick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must run before QApplication is constructed, because the platform is chosen at construction; a
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
