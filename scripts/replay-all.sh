#!/usr/bin/env bash
# One replay, one end state, on every platform built here: plays the same
# seeded runs (a scripted one through the menus with the bot, the monkey,
# the bot on one level) on each build that exists and holds their dumps
# against each other, byte for byte.
#
#   scripts/replay-all.sh        exit 0 when every built platform ends alike,
#                                1 naming the platform (and run) that differs
#
# Platforms, each run only when its build is there:
#   linux-x86_64  ${QM_BUILD_DIR:-build-tests}/quillmoor
#   linux-arm64   build-arm64/quillmoor, under qemu-user (scripts/cross.sh arm64 run)
#   windows       build-windows/Quillmoor/quillmoor.exe, under wine (scripts/cross.sh windows run)
#   wasm          ${QM_WEB_BUILD:-build-web}/cmake/quillmoor.js, under node (scripts/web.sh build)
# Each writes its dump as one "qm-dump" line on standard output (--dump T=-).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

# The same paths on every platform, as they show in the dumps.
work=/tmp/qm-replay-all
rm -rf "$work"
mkdir -p "$work"
cp tests/scripts/menus_to_level2.txt "$work/script.txt"

runs=(
    "script|--seed 9 --script $work/script.txt --autoplay --until 300 --dump 300=-"
    "monkey|--seed 4 --monkey --until 300 --dump 300=-"
    "bot|--seed 1 --start-level 3 --mode easy --autoplay --until 100 --dump 100=-"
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
    # script into its own files, at the same paths.
    wasm) (cd "$(dirname "$web")" && node $(node --no-experimental-fetch -e 0 2>/dev/null &&
        echo --no-experimental-fetch) "$src/tests/web/node_run.cjs" "$(basename "$web")" \
        --preload "$src/assets" --preload "$work/script.txt" -- --assets "$src/assets" "$@") ;;
    esac
}

# The dump line of one run, with Windows' line ends taken off.
dump_of() {
    local platform=$1 args=$2
    rm -rf "$work/data"
    # shellcheck disable=SC2086
    play "$platform" --headless --quiet --data-dir "$work/data" $args 2>"$work/err" | tr -d '\r' |
        grep '^qm-dump ' || true
}

failed=0
for run in "${runs[@]}"; do
    name=${run%%|*}
    args=${run#*|}
    ref=""
    for platform in "${platforms[@]}"; do
        dump_of "$platform" "$args" >"$work/$name.$platform"
        if [ ! -s "$work/$name.$platform" ]; then
            echo "replay-all: $name: $platform wrote no dump: $(head -c 300 "$work/err")"
            failed=1
            continue
        fi
        if [ -z "$ref" ]; then
            ref=$platform
        elif ! cmp -s "$work/$name.$ref" "$work/$name.$platform"; then
            echo "replay-all: $name: $platform ends otherwise than $ref:" \
                "$(cmp "$work/$name.$ref" "$work/$name.$platform" | sed 's/^[^ ]* [^ ]* //')"
            diff <(tr ',' '\n' <"$work/$name.$ref") <(tr ',' '\n' <"$work/$name.$platform") | head -8
            failed=1
        fi
    done
    [ $failed = 0 ] && echo "replay-all: $name: ${platforms[*]} end alike ($(wc -c <"$work/$name.$ref") bytes)"
done
[ $failed = 0 ] && rm -rf "$work"
exit $failed
