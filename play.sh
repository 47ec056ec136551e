#!/usr/bin/env bash
# Builds Quillmoor and starts it in a window through its Java side, as a
# phone does: the JVM loads the game's library, so ads, the rewarded video
# and sharing go through JNI. Without java it plays the native executable.
# Without a display it says so and plays a headless demo instead, writing
# screenshots.
set -euo pipefail
cd "$(dirname "$0")"
# --web [PORT]: the page for a phone's browser, built and served on 127.0.0.1.
if [ "${1:-}" = --web ]; then
    scripts/web.sh build
    exec scripts/web.sh serve "${2:-8080}"
fi
. scripts/deps.sh
qm_install_deps
java=ON
command -v java >/dev/null && command -v javac >/dev/null || java=OFF
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=OFF -DQM_JVM_TESTS=OFF -DQM_ASSET_TOOLS=OFF \
    -DQM_JAVA=$java >/dev/null
targets=(quillmoor)
[ $java = ON ] && targets+=(quillmoor_java)
cmake --build build ${QM_JOBS:+-j "$QM_JOBS"} --target "${targets[@]}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    if [ $java = ON ]; then
        exec java -Djava.library.path=build -jar build/java/quillmoor.jar "$@"
    fi
    echo "No java found: playing the native executable; ads, videos and sharing are only logged"
    exec ./build/quillmoor "$@"
fi
out=demo-shots
mkdir -p "$out"
echo "No display found: playing a headless demo through the menus into a level; screenshots go to $out/"
# Each shot when its screen has settled (scripts/demo.txt gives the times);
# both level shots while the bot still plays level 1.
exec ./build/quillmoor --headless --quiet --data-dir "$out/data" --autoplay --seed 1 \
    --script scripts/demo.txt --until 40 \
    --shot 1="$out/1-splash.png" --shot 4.2="$out/2-main.png" --shot 10.8="$out/3-mode.png" \
    --shot 12.7="$out/4-grid.png" --shot 21.5="$out/5-level.png" --shot 33.5="$out/6-level.png" "$@"
