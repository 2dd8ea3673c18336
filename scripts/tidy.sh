#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the project's own sources; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$BUILD_DIR" --target zeq_core >/dev/null  # generated headers
mapfile -t sources < <(git ls-files 'app/*.cpp' 'compiler/*.cpp' 'inference/*.cpp' 'update/*.cpp' 'platform/*.cpp' \
  | grep -v -- '-win32\.cpp$' | grep -v '_test\.cpp$')
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$BUILD_DIR" --quiet
echo "clang-tidy: ${#sources[@]} files clean"
