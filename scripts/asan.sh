#!/usr/bin/env bash
# The whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (the "asan" CMake preset). Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null  # packages
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)" | { grep -vE '^\[[0-9]+/[0-9]+\] ' || true; }
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --preset asan -j"$(nproc)"
