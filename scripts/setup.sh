#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing, then
# configures and builds into build/. Quiet when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build g++ pkg-config git
  nlohmann-json3-dev libyaml-cpp-dev libcli11-dev
  libcurl4-openssl-dev libzip-dev libsodium-dev
  qt6-base-dev libgl-dev fonts-noto-cjk fonts-noto-color-emoji
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 openssl minisign zip xvfb xauth time e2fsprogs
  g++-mingw-w64-x86-64-posix clang clang-tidy clang-format libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "설치할 패키지: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${CMAKE_ARGS:-} >/dev/null
fi
# Progress lines and "no work to do" are noise; warnings and errors stay.
cmake --build "$BUILD_DIR" -j"$(nproc)" | { grep -vE '^\[[0-9]+/[0-9]+\] |^ninja: no work to do' || true; }
