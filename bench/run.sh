#!/usr/bin/env bash
# Builds and runs every benchmark: the engine's frame cost against raw SDL,
# the busy play scene (animated and still) against the plain SDL program
# and beside the floors, the level grid's frame, and a full headless
# playthrough (splash, menus, a won level, back to the grid) drawing every
# frame, with start-up time, frame times and peak memory; then the busy
# level beside a LÖVE program (bench/peer/run_peer.sh). Every figure is a
# ratio to one measured in the same run; the machine's load comes first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
qm_install_deps
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_JVM_TESTS=OFF \
    -DQM_ASSET_TOOLS=OFF >/dev/null
cmake --build build-bench ${QM_JOBS:+-j "$QM_JOBS"} --target engine_bench game_bench raw_start quillmoor
echo "load: $(uptime)"
build-bench/bench/engine_bench "$@"
# Five interleaved runs each, the quickest kept: the machine may be busy.
build-bench/bench/game_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "$@"
data=$(mktemp -d)
build-bench/quillmoor --headless --quiet --autoplay --seed 1 --script tests/scripts/menus_to_level2.txt \
    --data-dir "$data" --until 90 --frame-stats
rm -rf "$data"

# Its first minute drawn every frame, against the minute it plays: a
# screenshot, golden or bot run must not be slower than the game it watches.
data=$(mktemp -d)
t=$(date +%s%N)
peak=$(build-bench/quillmoor --headless --quiet --autoplay --seed 1 --script tests/scripts/menus_to_level2.txt \
    --data-dir "$data" --until 60 --render-every-frame --frame-stats | sed -n 's/.*peak memory \([0-9.]*\) MB.*/\1/p')
t=$(($(date +%s%N) - t))
rm -rf "$data"
awk -v t="$t" -v p="$peak" 'BEGIN { printf "a minute of play drawn every frame: %.1f s of wall time (aim <= 5), ratio %.2f to the minute; peak memory %.1f MB (aim <= 40)\n", t / 1e9, t / 6e10, p }'

# Whole-process start-up to the first frame drawn, headless, against plain
# SDL putting the same splash up: the mean of 20 runs each, interleaved.
data=$(mktemp -d)
build-bench/quillmoor --headless --quiet --data-dir "$data" --until 0.01 >/dev/null  # first launch done
ours=0 raw=0
for _ in $(seq 20); do
    t=$(date +%s%N); build-bench/quillmoor --headless --quiet --data-dir "$data" --until 0.01 --frame-stats >/dev/null
    ours=$((ours + $(date +%s%N) - t))
    t=$(date +%s%N); build-bench/bench/raw_start; raw=$((raw + $(date +%s%N) - t))
done
rm -rf "$data"
awk -v o="$ours" -v r="$raw" 'BEGIN { printf "start-up headless: ours %.1f ms, raw SDL %.1f ms, ratio %.2f (aim <= 1.3)\n", o / 2e7, r / 2e7, o / r }'

# Beside a LÖVE program drawing the same busy scene and splash, in a window.
if [ "$(id -u)" = 0 ] && ! qm_install_deps love xvfb time; then
    echo "peer (LÖVE): installing love, Xvfb or time failed"
fi
if command -v love >/dev/null && command -v Xvfb >/dev/null && [ -x /usr/bin/time ]; then
    bench/peer/run_peer.sh
else
    echo "peer (LÖVE): skipped, love, Xvfb or time not installed"
fi
