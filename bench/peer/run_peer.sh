#!/usr/bin/env bash
# Our engine beside a LÖVE program (bench/peer) drawing the same busy play
# scene and the same splash, both in a window under Xvfb: uncapped frame
# rate, start-up to the first presented frame, and peak memory. Runs from
# the repo root after build-bench is built; prints a table of medians.
set -euo pipefail
runs=${PEER_RUNS:-5}
frames=1800  # 30 simulated seconds of ours at 60 steps a second

# A display nobody uses.
n=57
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n" SDL_RENDER_VSYNC=0

# LÖVE reads its files from one folder: the program, the scene lists and
# links to the pictures they name.
game="$work/game" data="$work/data" home="$work/home"
mkdir -p "$game" "$data" "$home"
for f in bench/peer/*.lua; do ln -s "$PWD/$f" "$game/"; done
for f in $(grep -ho '"[^"]*\.png"' bench/peer/*_scene.lua | tr -d '"' | sort -u) LuckiestGuy.ttf; do
    ln -s "$PWD/assets/$f" "$game/"
done
# LÖVE's save folder goes under a throwaway home.
love_run() { HOME="$home" XDG_DATA_HOME="$home" love "$game" "$@"; }
ours_run() { build-bench/quillmoor --quiet --data-dir "$data" "$@"; }

# Nanoseconds from starting COMMAND to the first line of its output holding MARK.
first_shown() {
    python3 - "$@" <<'PY'
import subprocess, sys, time
mark, cmd = sys.argv[1], sys.argv[2:]
t0 = time.monotonic_ns()
p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
shown = None
for line in p.stdout:
    if shown is None and mark in line:
        shown = time.monotonic_ns() - t0
p.wait()
print(shown if shown is not None else "nan")
PY
}
rss() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
ours_run --until 0 --uncapped 2>/dev/null  # first launch done
love_run splash >/dev/null 2>&1

: >"$work/samples"
for _ in $(seq "$runs"); do
    # Busy scene: median frame time and peak memory, from the same run.
    /usr/bin/time -v -o "$work/t" build-bench/quillmoor --quiet --data-dir "$data" --start-level 3 --mode easy \
        --autoplay --seed 1 --frame-stats --until $((frames / 60)) --uncapped >"$work/o" 2>/dev/null
    echo "ours_frame $(sed -n 's/.*; median \([0-9.]*\) ms.*/\1/p' "$work/o") ours_rss $(rss "$work/t")" >>"$work/samples"
    HOME="$home" XDG_DATA_HOME="$home" /usr/bin/time -v -o "$work/t" love "$game" busy "$frames" >"$work/o" 2>/dev/null
    echo "love_frame $(sed -n 's/.*; median \([0-9.]*\) ms.*/\1/p' "$work/o") love_rss $(rss "$work/t")" >>"$work/samples"
    # Splash: from starting the process to its line saying the first frame
    # was presented (each prints it at once); the teardown after it is not counted.
    for _ in 1 2; do
        echo "ours_start $(first_shown "first frame on screen" build-bench/quillmoor --quiet --data-dir "$data" \
            --until 0 --uncapped --frame-stats)" >>"$work/samples"
        echo "love_start $(first_shown "splash shown" env HOME="$home" XDG_DATA_HOME="$home" love "$game" splash)" \
            >>"$work/samples"
    done
done

python3 - "$work/samples" <<'PY'
import statistics, sys
s = {}
for line in open(sys.argv[1]):
    f = line.split()
    for k, v in zip(f[::2], f[1::2]):
        s.setdefault(k, []).append(float(v))
def med(k): return statistics.median(s[k])
def spread(k, f=lambda v: v): vs = sorted(f(v) for v in s[k]); return "%.4g-%.4g" % (vs[0], vs[-1])
fps = lambda ms: 1000.0 / ms
rows = [
    ("busy scene fps, uncapped", "%.0f" % fps(med("ours_frame")), "%.0f" % fps(med("love_frame")),
     med("love_frame") / med("ours_frame"), "higher is better",
     spread("ours_frame", fps), spread("love_frame", fps)),
    ("splash start-up to first present, ms", "%.0f" % (med("ours_start") / 1e6), "%.0f" % (med("love_start") / 1e6),
     med("ours_start") / med("love_start"), "lower is better",
     spread("ours_start", lambda v: v / 1e6), spread("love_start", lambda v: v / 1e6)),
    ("busy scene peak memory, MB", "%.1f" % (med("ours_rss") / 1024), "%.1f" % (med("love_rss") / 1024),
     med("ours_rss") / med("love_rss"), "lower is better",
     spread("ours_rss", lambda v: v / 1024), spread("love_rss", lambda v: v / 1024)),
]
print("peer, medians of %d interleaved runs (window under Xvfb):" % len(s["ours_frame"]))
print("| figure | ours | LÖVE | ours/LÖVE | | ours spread | LÖVE spread |")
print("| --- | --- | --- | --- | --- | --- | --- |")
for name, o, l, r, better, so, sl in rows:
    print("| %s | %s | %s | %.2fx | %s | %s | %s |" % (name, o, l, r, better, so, sl))
PY
