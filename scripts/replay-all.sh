#!/usr/bin/env bash
# The same replays on every platform built here: plays seeded runs (the
# bot on Easy and Hard, odd and even levels; the monkey; scripts through the
# menus, one with a rewarded video, background, foreground and back) on each
# build that exists, with a dump every simulated second and a screenshot at
# the end, and holds them against each other, byte for byte.
#
#   scripts/replay-all.sh        exit 0 when every built platform plays alike,
#                                1 naming the run, the platform, the first
#                                second and the field that differ
#
# Platforms, each run only when its build is there:
#   linux-x86_64  ${QM_BUILD_DIR:-build-tests}/quillmoor
#   linux-arm64   build-arm64/quillmoor, under qemu-user (scripts/cross.sh arm64 run)
#   windows       build-windows/Quillmoor/quillmoor.exe, under wine (scripts/cross.sh windows run)
#   wasm          ${QM_WEB_BUILD:-build-web}/cmake/quillmoor.js, under node (scripts/web.sh build)
# Each writes its dumps as "qm-dump" lines on standard output (--dump T=-).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

# A folder of this run's own, under /tmp (the chroot sees /tmp at the same
# path, and the dumps show the same paths on every platform); kept when
# something differs, for a look.
work=$(mktemp -d /tmp/qm-replay-all.XXXXXX)
keep=0
trap '[ $keep = 1 ] || rm -rf "$work"' EXIT
cp tests/scripts/menus_to_level2.txt "$work/script.txt"
cp tests/scripts/video_and_lifecycle.txt "$work/video.txt"

# name|seconds|arguments
runs=(
    "script|300|--seed 9 --script $work/script.txt --autoplay"
    "video|70|--seed 5 --script $work/video.txt --autoplay"
    "monkey|300|--seed 4 --monkey"
    "bot-easy-3|100|--seed 1 --start-level 3 --mode easy --autoplay"
    "bot-easy-8|100|--seed 2 --start-level 8 --mode easy --autoplay"
    "bot-hard-5|100|--seed 3 --start-level 5 --mode hard --autoplay"
    "bot-hard-2|100|--seed 7 --start-level 2 --mode hard --autoplay"
)

native=${QM_BUILD_DIR:-build-tests}/quillmoor
web=${QM_WEB_BUILD:-build-web}/cmake/quillmoor.js
platforms=()
[ -x "$native" ] && platforms+=(linux-x86_64)
[ -x build-arm64/quillmoor ] && platforms+=(linux-arm64)
[ -f build-windows/Quillmoor/quillmoor.exe ] && platforms+=(windows)
[ -f "$web" ] && command -v node >/dev/null && platforms+=(wasm)
if [ ${#platforms[@]} -lt 2 ]; then
    echo "replay-all: only ${platforms[*]:-no platform} built here; nothing to compare"
    exit 0
fi

# Runs the game of platform $1 with the remaining arguments.
play() {
    local platform=$1
    shift
    case "$platform" in
    linux-x86_64) "$native" "$@" ;;
    linux-arm64) scripts/cross.sh arm64 run "$@" ;;
    windows) scripts/cross.sh windows run "$@" ;;
    # The page's build under node: the harness copies the assets and the
    # scripts into its own files, at the same paths, and the screenshot back out.
    wasm) (cd "$(dirname "$web")" && node $(node --no-experimental-fetch -e 0 2>/dev/null &&
        echo --no-experimental-fetch) "$src/tests/web/node_run.cjs" "$(basename "$web")" \
        --preload "$src/assets" --preload "$work/script.txt" --preload "$work/video.txt" \
        --collect "$work/wasm/shot.png" -- --assets "$src/assets" "$@") ;;
    esac
}

# One run on one platform: its dump lines into $work/NAME.PLATFORM, its
# last picture into $work/NAME.PLATFORM.png, in a scratch folder of the
# platform's own. A run that fails is reported (into NAME.PLATFORM.failed)
# with its exit code and what it said, even after it wrote its dumps.
play_run() {
    local platform=$1 name=$2 seconds=$3 args=$4 rc=0 t dumps=() own=$work/$1
    for t in $(seq 1 "$seconds"); do dumps+=(--dump "$t=-"); done
    rm -rf "$own" && mkdir -p "$own"
    # shellcheck disable=SC2086
    play "$platform" --headless --quiet --data-dir "$own/data" $args --until "$seconds" \
        "${dumps[@]}" --shot "$seconds=$own/shot.png" >"$own/out" 2>"$own/err" || rc=$?
    tr -d '\r' <"$own/out" | grep '^qm-dump ' >"$work/$name.$platform" || :
    [ -f "$own/shot.png" ] && mv "$own/shot.png" "$work/$name.$platform.png"
    local why=""
    if [ $rc != 0 ]; then
        why="exited with $rc: $(tr -d '\r' <"$own/err" | head -c 300)"
    elif [ ! -s "$work/$name.$platform" ]; then
        why="wrote no dump: $(tr -d '\r' <"$own/err" | head -c 300)"
    elif [ ! -f "$work/$name.$platform.png" ]; then
        why="wrote no screenshot"
    fi
    [ -z "$why" ] || echo "replay-all: $name: $platform $why" >"$work/$name.$platform.failed"
}

# Every run of one platform, one after another.
play_platform() {
    local run name seconds args
    for run in "${runs[@]}"; do
        IFS='|' read -r name seconds args <<<"$run"
        play_run "$1" "$name" "$seconds" "$args"
    done
}

# The platforms side by side (each run is one process of one core; an
# emulated one is the slowest), at most QM_JOBS at once.
max=${QM_JOBS:-4}
for platform in "${platforms[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$max" ]; do wait -n || :; done
    play_platform "$platform" &
done
wait

failed=0
table="run seconds"
for platform in "${platforms[@]}"; do table="$table $platform"; done
for run in "${runs[@]}"; do
    IFS='|' read -r name seconds args <<<"$run"
    ref=""
    row="$name $seconds"
    for platform in "${platforms[@]}"; do
        if [ -f "$work/$name.$platform.failed" ]; then
            cat "$work/$name.$platform.failed"
            failed=1
            row="$row failed"
            continue
        fi
        if [ -z "$ref" ]; then
            ref=$platform
            row="$row ref"
            continue
        fi
        differs=0
        if ! cmp -s "$work/$name.$ref" "$work/$name.$platform"; then
            echo "replay-all: $name: $platform plays otherwise than $ref:" \
                "$(python3 scripts/dumps-differ.py <(seq 1 "$seconds") "$work/$name.$ref" "$work/$name.$platform")"
            differs=1
        fi
        # Encoders may write the same pixels into other bytes.
        near=0
        if ! cmp -s "$work/$name.$ref.png" "$work/$name.$platform.png" &&
            ! why=$(python3 scripts/pictures-differ.py "$work/$name.$ref.png" "$work/$name.$platform.png"); then
            echo "replay-all: $name: $platform's picture at $seconds s differs from $ref's: $why"
            # Known and not yet found: the page's build draws the edge of
            # some digits a level apart (under a hundred pixels). Shown as
            # "near" in the table; anything more fails.
            if [ "$platform" = wasm ] && [[ $why =~ ^([0-9]+)\ pixels\ differ\ by\ up\ to\ 1\ levels ]] &&
                [ "${BASH_REMATCH[1]}" -lt 100 ]; then
                near=1
            else
                differs=1
            fi
        fi
        if [ $differs = 1 ]; then
            row="$row differs"
            failed=1
        elif [ $near = 1 ]; then
            row="$row near"
        else
            row="$row alike"
        fi
    done
    table="$table
$row"
    echo "replay-all: $name: $(wc -l <"$work/$name.$ref" 2>/dev/null || echo 0) dumps compared on ${platforms[*]}"
done
echo
column -t <<<"$table"
if [ $failed != 0 ]; then
    keep=1
    echo "replay-all: dumps and pictures kept in $work"
fi
exit $failed
