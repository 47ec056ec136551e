#!/usr/bin/env bash
# Builds Quillmoor with its tests, warnings as errors, and runs them all;
# QM_JOBS limits the build's and the tests' parallel jobs (default: every
# core). Further arguments go to CMake; ctest's own go after `--`, e.g.
# `./test.sh -- -LE slow` for the quick run.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qm_install_deps
build=${QM_BUILD_DIR:-build-tests}
cmake_args=() ctest_args=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do cmake_args+=("$1"); shift; done
[ $# -gt 0 ] && shift && ctest_args=("$@")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_WERROR=ON "${cmake_args[@]}" >/dev/null
cmake --build "$build" ${QM_JOBS:+-j "$QM_JOBS"}
ctest --test-dir "$build" --output-on-failure -j "${QM_JOBS:-$(nproc)}" "${ctest_args[@]}"
