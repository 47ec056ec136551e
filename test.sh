#!/usr/bin/env bash
# Builds Quillmoor with its tests and runs them all.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qm_install_deps
build=${QM_BUILD_DIR:-build-tests}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
