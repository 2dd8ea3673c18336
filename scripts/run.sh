#!/usr/bin/env bash
# Installs what is missing, builds, and starts zeq-env with the given arguments
# (no arguments: the window; --headless ...: the command line).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec "${BUILD_DIR:-build}/app/zeq-env" "$@"
