#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 30)
# from its seed corpus in tests/fuzz/corpus/. Any crash, leak or sanitizer report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-30}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEQ_BUILD_FUZZERS=ON \
  -DZEQ_BUILD_TESTS=OFF -DZEQ_BUILD_WINDOW=OFF -DZEQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" | { grep -vE '^\[[0-9]+/[0-9]+\] ' || true; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for exe in "$BUILD_DIR"/tests/fuzz/fuzz_*; do
  name=$(basename "$exe")
  mkdir -p "$work/$name"
  seeds="tests/fuzz/corpus/${name#fuzz_}"
  echo "== $name (${SECONDS_EACH}s)"
  # New inputs go to the scratch corpus; the committed seeds stay as they are.
  if ! (cd "$work" && "$OLDPWD/$exe" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work/$name" "$OLDPWD/$seeds" >"$work/$name.log" 2>&1); then
    tail -60 "$work/$name.log"
    echo "fuzz: $name failed" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
done
echo "fuzz: all targets clean"
