#!/usr/bin/env bash
# Builds and runs every benchmark: the engine's frame cost against raw SDL,
# the busy play scene against raw SDL, and a full headless playthrough
# (splash, menus, a won level, back to the grid) drawing every frame, with
# start-up time, frame times and peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
qm_install_deps
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_JVM_TESTS=OFF \
    -DQM_ASSET_TOOLS=OFF >/dev/null
cmake --build build-bench --target engine_bench game_bench quillmoor
build-bench/bench/engine_bench "$@"
# Five interleaved runs each, the quickest kept: the machine may be busy.
build-bench/bench/game_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "$@"
data=$(mktemp -d)
build-bench/quillmoor --headless --quiet --autoplay --seed 1 --script tests/scripts/menus_to_level2.txt \
    --data-dir "$data" --until 90 --frame-stats
rm -rf "$data"
