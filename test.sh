#!/usr/bin/env bash
# Builds Quillmoor with its tests and runs them all; QM_JOBS limits the
# build's and the tests' parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qm_install_deps
build=${QM_BUILD_DIR:-build-tests}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" ${QM_JOBS:+-j "$QM_JOBS"}
ctest --test-dir "$build" --output-on-failure -j "${QM_JOBS:-$(nproc)}"
