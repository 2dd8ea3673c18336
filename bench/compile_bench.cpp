// compile_env on the shipped data, and the JSON writer.
#include "compiler/compile.hpp"
#include "compiler/olvek.hpp"
#include "compiler/text_file.hpp"
#include "compiler/value.hpp"
#include "zeq/build_config.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_compile_env(benchmark::State& state) {
  // A fixed profile, so every iteration compiles the same input from the source tree's data files.
  const zeq::Profile profile{"web", true, true, true, false};
  for (auto _ : state) benchmark::DoNotOptimize(zeq::compiler::compile_env(profile, "Bench", zeq::build::SOURCE_DIR));
}
BENCHMARK(BM_compile_env)->Unit(benchmark::kMicrosecond);

// The first compile of a process parses the YAML files; later ones reuse the parse of
// unchanged text. This is that first parse, for the three shipped YAML files.
void BM_load_yaml_shipped(benchmark::State& state) {
  // The files are read once, outside the timed loop, so only load_yaml is measured; each path is
  // resolved against SOURCE_DIR.
  std::vector<std::string> texts;
  for (const char* f : {"config/rules.yaml", "config/settings-atoms.yaml", "40_Skills/registry.yaml"})
    texts.push_back(zeq::read_text_file(std::filesystem::path(zeq::build::SOURCE_DIR) / f, f));
  // Counts the bytes of every text parsed in every iteration, so SetBytesProcessed reports
  // throughput over the whole run. For example, 100 iterations over the three files count three
  // times their combined size, a hundred times over.
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& t : texts) {
      benchmark::DoNotOptimize(zeq::olvek::load_yaml(t));
      bytes += t.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_load_yaml_shipped)->Unit(benchmark::kMicrosecond);

// Builds n deny entries containing quotes and multibyte UTF-8 text, plus a nested array with an
// integer, a float, null, a bool and an object, so the writer meets each kind of value.
zeq::Value settings_like(std::size_t n) {
  zeq::Value deny = zeq::Value::array();
  for (std::size_t i = 0; i < n; ++i) deny.push_back("Bash(git push --force* \"한글\" " + std::to_string(i) + ")");
  zeq::Value v;
  v["permissions"]["deny"] = deny;
  v["nested"] = zeq::Value::parse(R"({"a": [1, 2.5, null, true, {"b": "c"}]})");
  return v;
}

void BM_json_indented(benchmark::State& state) {
  const zeq::Value v = settings_like(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = zeq::json_indented(v, 2);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
// The argument is n for settings_like: 40 entries for a small settings-like file, 10000 for a
// large one.
BENCHMARK(BM_json_indented)->Arg(40)->Arg(10000);

void BM_json_compact(benchmark::State& state) {
  const zeq::Value v = settings_like(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = zeq::json_compact(v);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_json_compact)->Arg(40)->Arg(10000);

}  // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
