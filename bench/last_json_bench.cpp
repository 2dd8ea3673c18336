// _last_json over assistant output: a long log with the answer at its end.
//
//   build/bench/last_json_bench
//   /usr/bin/time -v build/bench/last_json_bench --benchmark_filter='Plain/100'   (peak memory)
#include "inference/extract.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::string_view ANSWER =
    R"({"platform":"game","monetized":true,"accounts":false,"backend":true,"multiplayer":false,)"
    R"("name":"던전","summary":"스팀 로그라이크","emphasis":["게임 디자인","출시"]})";

// `mb` megabytes of log lines, then the answer. With `objects`, every twentieth line
// carries a small JSON object, as tool logs with structured fields do.
std::string log_text(std::size_t mb, bool objects) {
  const std::size_t size = mb << 20;
  std::string text;
  text.reserve(size + ANSWER.size() + 256);
  for (std::size_t line = 0; text.size() < size; ++line) {
    text += "2026-03-14T09:26:53.589Z INFO codex_exec::run: exec command=\"rg --files src\" cwd=/home/dev/game ";
    text += "status=ok duration_ms=" + std::to_string(line % 997) + " 파일 " + std::to_string(line) + "개 읽음";
    if (objects && line % 20 == 0) text += R"( {"tokens":{"in":1234,"out":56},"model":"m"})";
    text += '\n';
  }
  text += "```json\n";
  text += ANSWER;
  text += "\n```\n";
  return text;
}

void run(benchmark::State& state, bool objects) {
  const std::string text = log_text(static_cast<std::size_t>(state.range(0)), objects);
  for (auto _ : state) {
    auto v = zeq::inference::_last_json(text);
    if (!v.is_object()) state.SkipWithError("answer not found");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Plain(benchmark::State& state) { run(state, false); }
void WithObjects(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(Plain)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(WithObjects)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
