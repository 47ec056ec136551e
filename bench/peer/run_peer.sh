#!/usr/bin/env bash
# Our engine beside a LÖVE program (bench/peer) drawing the same busy play
# scene and the same splash, both in a window under Xvfb: uncapped frame
# rate at two window sizes, start-up to the first presented frame, and peak
# memory. Runs from the repo root after build-bench is built; prints a
# table of medians.
set -euo pipefail
runs=${PEER_RUNS:-5}
# 20 simulated seconds at 60 steps a second: the level as the peer's scene
# was taken from it, stopping well before the bot wins (after 24 s), so
# ours draws no result sheet and no level grid the peer does not draw.
frames=1200
sizes="1280x768 1920x1152"

# A display nobody uses: the server picks a free number and writes it.
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
n=$(head -n1 "$work/display")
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
    for size in $sizes; do
        /usr/bin/time -v -o "$work/t" build-bench/quillmoor --quiet --data-dir "$data" --start-level 3 --mode easy \
            --autoplay --seed 1 --frame-stats --until $((frames / 60)) --uncapped --window "$size" >"$work/o" 2>/dev/null
        echo "ours_frame_$size $(sed -n 's/.*; median \([0-9.]*\) ms.*/\1/p' "$work/o")" \
            "ours_rss_$size $(rss "$work/t")" >>"$work/samples"
        HOME="$home" XDG_DATA_HOME="$home" /usr/bin/time -v -o "$work/t" love "$game" busy "$frames" "$size" \
            >"$work/o" 2>/dev/null
        echo "love_frame_$size $(sed -n 's/.*; median \([0-9.]*\) ms.*/\1/p' "$work/o")" \
            "love_rss_$size $(rss "$work/t")" >>"$work/samples"
    done
    # Splash: from starting the process to its line saying the first frame
    # was presented (each prints it at once); the teardown after it is not counted.
    for _ in 1 2; do
        echo "ours_start $(first_shown "first frame on screen" build-bench/quillmoor --quiet --data-dir "$data" \
            --until 0 --uncapped --frame-stats)" >>"$work/samples"
        echo "love_start $(first_shown "splash shown" env HOME="$home" XDG_DATA_HOME="$home" love "$game" splash)" \
            >>"$work/samples"
    done
done

python3 - "$work/samples" "$sizes" <<'PY'
import statistics, sys
s = {}
for line in open(sys.argv[1]):
    f = line.split()
    for k, v in zip(f[::2], f[1::2]):
        s.setdefault(k, []).append(float(v))
def med(k): return statistics.median(s[k])
def spread(k, f=lambda v: v): vs = sorted(f(v) for v in s[k]); return "%.4g-%.4g" % (vs[0], vs[-1])
fps = lambda ms: 1000.0 / ms
sizes = sys.argv[2].split()
rows = [
    ("busy scene fps, uncapped, %s (aim >= 1.2x)" % z, "%.0f" % fps(med("ours_frame_" + z)),
     "%.0f" % fps(med("love_frame_" + z)), med("love_frame_" + z) / med("ours_frame_" + z), "higher is better",
     spread("ours_frame_" + z, fps), spread("love_frame_" + z, fps)) for z in sizes
] + [
    ("splash start-up to first present, ms", "%.0f" % (med("ours_start") / 1e6), "%.0f" % (med("love_start") / 1e6),
     med("ours_start") / med("love_start"), "lower is better",
     spread("ours_start", lambda v: v / 1e6), spread("love_start", lambda v: v / 1e6)),
    ("busy scene peak memory, MB, %s" % sizes[0], "%.1f" % (med("ours_rss_" + sizes[0]) / 1024),
     "%.1f" % (med("love_rss_" + sizes[0]) / 1024), med("ours_rss_" + sizes[0]) / med("love_rss_" + sizes[0]),
     "lower is better", spread("ours_rss_" + sizes[0], lambda v: v / 1024),
     spread("love_rss_" + sizes[0], lambda v: v / 1024)),
]
print("peer, medians of %d interleaved runs (window under Xvfb):" % (len(s["ours_start"]) // 2))
print("| figure | ours | LÖVE | ours/LÖVE | | ours spread | LÖVE spread |")
print("| --- | --- | --- | --- | --- | --- | --- |")
for name, o, l, r, better, so, sl in rows:
    print("| %s | %s | %s | %.2fx | %s | %s | %s |" % (name, o, l, r, better, so, sl))
PY
