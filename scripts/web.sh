#!/usr/bin/env bash
# The web build: the game compiled with Debian's Emscripten into a page.
#   scripts/web.sh build          libraries (cached), game and page into build-web/page/
#   scripts/web.sh serve [--lan] [PORT]  serves build-web/page/ on 127.0.0.1 (--lan: on the network)
#   scripts/web.sh dist [DIR]     the page for a static HTTPS host, with its headers (default dist/)
#   scripts/web.sh test           the unit tests under node, the browser tests and the page's budgets
#   scripts/web.sh bench          the page's budgets in headless Chromium, with Lighthouse
# The static SDL libraries are built once from Debian's source packages into
# QM_WEB_CACHE (default /var/cache/quillmoor/web), keyed by the package
# versions and our flags, and reused by later runs. QM_WERROR=ON makes the
# game's warnings errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${QM_WEB_CACHE:-/var/cache/quillmoor/web}
out=${QM_WEB_BUILD_DIR:-$root/build-web}
jobs=${QM_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
export DEBIAN_FRONTEND=noninteractive
# Debian's acorn and friends, for a node that is not Debian's own.
export NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}

WEB_PACKAGES="emscripten chromium firefox-esr webkit2gtk-driver xvfb dpkg-dev cmake ninja-build python3 brotli qrencode"
SOURCE_PACKAGES="libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype harfbuzz"
# Changing how the libraries are built changes their cache key.
LIB_FLAGS="-O2 -sUSE_PTHREADS=0"
LIB_RECIPE=2

need_root_or_say() {
    if [ "$(id -u)" != 0 ]; then
        echo "Missing: $*. Run as root, or: sudo apt-get install -y $*" >&2
        exit 1
    fi
}

install_packages() {
    local missing=""
    for p in $WEB_PACKAGES $HEADER_PACKAGES; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
    [ -z "$missing" ] && return 0
    need_root_or_say "$missing"
    echo "Installing:$missing"
    apt-get update -qq && apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing >/dev/null
}

# deb-src in a file of its own, so the machine's own sources stay as they are.
enable_deb_src() {
    local f=/etc/apt/sources.list.d/quillmoor-deb-src.sources
    if apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then return 0; fi
    need_root_or_say "deb-src entries"
    local suite
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    cat >"$f" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq
}

src_version() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1; }

lib_key() {
    local v="" p
    for p in $SOURCE_PACKAGES; do v="$v $p=$(src_version "$p")"; done
    for p in $HEADER_PACKAGES; do v="$v $p=$(dpkg-query -W -f '${Version}' "$p" 2>/dev/null)"; done
    v="$v emcc=$(dpkg-query -W -f '${Version}' emscripten) flags=$LIB_FLAGS recipe=$LIB_RECIPE"
    echo "$v" | sha256sum | cut -c1-16
}

# Unpacks a source package once into the cache.
fetch_source() {
    local pkg=$1 dir=$cache/src/$1
    if [ ! -f "$dir/.done" ]; then
        rm -rf "$dir" && mkdir -p "$dir"
        (cd "$dir" && apt-get source -qq --download-only "$pkg" >/dev/null 2>&1 \
            && dpkg-source -x --skip-patches *.dsc tree >/dev/null 2>&1 || \
            { cd "$dir" && dpkg-source -x *.dsc tree >/dev/null; }) \
            || { echo "web.sh: the source of $pkg did not download and unpack" >&2; return 1; }
        touch "$dir/.done"
    fi
    echo "$dir/tree"
}

cmake_lib() {
    local name=$1 src=$2; shift 2
    emcmake cmake -S "$src" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_C_FLAGS="$LIB_FLAGS" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 \
        || { tail -30 "$work/$name.log"; return 1; }
    cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 \
        && cmake --install "$work/$name" >>"$work/$name.log" 2>&1 \
        || { tail -30 "$work/$name.log"; return 1; }
}

# Header-only libraries and JNI's header, from the Debian packages the
# native build uses.
HEADER_PACKAGES="nlohmann-json3-dev libcli11-dev googletest default-jdk-headless"

# One library into the prefix, once: its stamp says it is there.
lib_once() {
    local name=$1
    [ -f "$prefix/.done-$name" ] && return 0
    "build_lib_$name" && touch "$prefix/.done-$name"
}

build_lib_freetype() {
    cmake_lib freetype "$(fetch_source freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
# Text shaped as Debian's own SDL2_ttf does (the font's kerning is only in
# its shaping tables), so labels measure and draw as on every other platform.
build_lib_harfbuzz() {
    cmake_lib harfbuzz "$(fetch_source harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF \
        -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
}
build_lib_sdl2() {
    cmake_lib sdl2 "$(fetch_source libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
}
build_lib_sdl2_image() {
    cmake_lib sdl2_image "$(fetch_source libsdl2-image)" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON \
        -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
        -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF
}
build_lib_sdl2_ttf() {
    cmake_lib sdl2_ttf "$(fetch_source libsdl2-ttf)" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
        -DSDL2TTF_HARFBUZZ=ON
}
build_lib_sdl2_mixer() {
    cmake_lib sdl2_mixer "$(fetch_source libsdl2-mixer)" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
        -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
        -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_FLAC=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_WAVPACK=OFF
}
build_lib_gtest() {
    cmake_lib gtest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON
}
build_lib_headers() {
    local jdk
    jdk=$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")
    mkdir -p "$prefix/include"
    cp -r /usr/include/nlohmann /usr/include/CLI "$prefix/include/"
    cp "$jdk/include/jni.h" "$jdk/include/linux/jni_md.h" "$prefix/include/"
}

build_libs() {
    enable_deb_src
    local key
    key=$(lib_key)
    prefix=$cache/libs-$key
    mkdir -p "$prefix"
    work=$(mktemp -d "$cache/work-$key.XXXXXX")
    local lib
    for lib in freetype harfbuzz sdl2 sdl2_image sdl2_ttf sdl2_mixer gtest headers; do
        [ -f "$prefix/.done-$lib" ] && continue
        echo "Web libraries: building $lib into $prefix"
        lib_once "$lib"
    done
    rm -rf "$work"
}

# The game and its tests, compiled against the cached libraries.
build_game() {
    local targets=${1:-quillmoor}
    emcmake cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQM_WEB_PREFIX="$prefix" -DQM_WERROR="${QM_WERROR:-OFF}" >"$out/cmake.log" 2>&1 || { cat "$out/cmake.log"; exit 1; }
    # shellcheck disable=SC2086
    cmake --build "$out/cmake" -j "$jobs" --target $targets
}

# The page's files into build-web/page/: index.html, the manifest and the
# service worker under their own names, every other file under a name with
# a hash of its contents, and compressed copies beside them.
assemble_page() {
    local version
    version=$(python3 scripts/web_page.py "$out/cmake" assets web "$out/page")
    echo "Page: $out/page ($(du -sh --exclude='*.gz' --exclude='*.br' "$out/page" | cut -f1), version $version)"
}

serve() {
    local lan="" port=8080 a
    for a in "$@"; do
        case "$a" in
            --lan) lan=--lan ;;
            *) port=$a ;;
        esac
    done
    [ -f "$out/page/index.html" ] || { echo "No page yet: run scripts/web.sh build" >&2; exit 1; }
    exec python3 scripts/web_serve.py "$out/page" --port "$port" $lan
}

# The page for any static HTTPS host, with the headers it needs written out
# in the _headers file that common static hosts read.
dist() {
    local to=${1:-$root/dist}
    [ -f "$out/page/index.html" ] || { echo "No page yet: run scripts/web.sh build" >&2; exit 1; }
    rm -rf "$to" && cp -r "$out/page" "$to"
    # Such hosts compress on their own; the copies are for our own server.
    find "$to" \( -name '*.gz' -o -name '*.br' \) -delete
    {
        echo "# The three that name a build are never kept stale; every other name carries a hash of its contents."
        printf '/\n  Cache-Control: no-cache\n'
        local f
        for f in $(cd "$to" && find . -type f ! -name _headers | sed 's|^\./||' | sort); do
            printf '/%s\n' "$f"
            case "$f" in
                index.html | manifest.webmanifest | sw.js) echo "  Cache-Control: no-cache" ;;
                *) echo "  Cache-Control: public, max-age=31536000, immutable" ;;
            esac
            case "$f" in
                *.wasm) echo "  Content-Type: application/wasm" ;;
                *.webmanifest) echo "  Content-Type: application/manifest+json" ;;
            esac
        done
    } >"$to/_headers"
    echo "Dist: $to (publish the folder on an HTTPS host; _headers holds its headers)"
}

# Unit tests that need what a page has not: other processes (the game's
# executable, a killed writer), threads, a FIFO, file locks, or a library
# loaded at run time (or a sound device). They are not run under node and not counted.
NOT_ON_THE_PAGE=(
    "*Golden*:MenuE2E.*:RunnerCommandLine.*:RunnerLifecycle.*:BadSurroundings.*:AnotherUsersFolder.*:Crash.*:Durability.*:LaunchReadFaults.*:OutputsNamingTheStore.*:ClosedStreams.*:Soak.*:DataFolder.*:StopSignals.*" # processes
    "Version.*:PlayWave.*:NativeServices.*:ResetProgress.*:FrameStats.*:RunnerShots.*"         # processes (the desktop launcher, shots)
    "SettingsTest.SurvivesBeingKilledMidFlush"                                                 # processes
    "BridgeThreads.*:Bridge.RunnerVerbsParseTheirArgumentsAndCallFromAnotherThread"             # threads
    "SettingsTest.OddThingsInTheFilesPlaceAreRenamedAsideUnread"                               # a FIFO
    "OutputTargets.EachKindOfTargetIsWrittenOrRefusedAsItIs:EngineTest.AssetsAreRegularFilesByNameBelowTheAssetFolder" # a FIFO
    "SettingsTest.ASecondOpenOfTheFolderIsRefusedUntilTheFirstLetsGo:InstanceLock.AnOddThingAtTheLockIsMovedAsideAndTheLockTaken:InstanceLock.AFolderReplacedWhileTheGameRunsIsNotWrittenOverAnotherGames:LockFaults.*:SaveFaults.ALockThatFailsAndThenIsMissingIsTakenAgain" # file locks
    "Mixer.*:Bridge.EveryExportIsADynamicSymbolUnderItsJniName"                                # a loaded library, a sound device
    "EngineTest.ThePictureReadersOwnLinesGoToTheLog"                                           # standard error lent by descriptor
    "RunnerLifecycle.ASurfaceLostMidLevelLeavesTheNextShotAsItWas"                             # processes
    "Files/HostilePicture.IsAPlaceholderWithOneWarning/png_bad_data_good_crcs"                # the native PNG reader's own words
)

# emcc's output under a node that is not Debian's wants its own fetch off.
node_flags() {
    node --no-experimental-fetch -e 0 2>/dev/null && echo --no-experimental-fetch
}

unit_tests() {
    build_game "quillmoor_core_tests quillmoor_tests"
    local skip t
    skip=$(IFS=:; echo "${NOT_ON_THE_PAGE[*]}")
    echo "== Unit tests under node (not here: $skip) =="
    for t in quillmoor_core_tests quillmoor_tests; do
        # shellcheck disable=SC2046
        (cd "$out" && node $(node_flags) "$out/cmake/$t.js" --gtest_filter="-$skip" --gtest_brief=1)
    done
}

# puppeteer-core for the browser test, installed once into the cache: the
# last release that runs on Debian's node 18, and talks to Debian's chromium.
PUPPETEER_VERSION=24.43.1
puppeteer_dir() {
    local d=$cache/puppeteer-core-$PUPPETEER_VERSION
    if [ ! -f "$d/.done" ]; then
        if ! command -v npm >/dev/null; then
            need_root_or_say npm
            apt-get install -y -qq npm >/dev/null
        fi
        rm -rf "$d" && mkdir -p "$d"
        (cd "$d" && npm install --no-audit --no-fund --silent --no-save "puppeteer-core@$PUPPETEER_VERSION" >&2) && touch "$d/.done"
    fi
    echo "$d"
}

# Lighthouse for the benchmark, installed once into the cache: the last
# release that runs on Debian's node 18 and 20.
LIGHTHOUSE_VERSION=12.8.2
lighthouse_dir() {
    local d=$cache/lighthouse-$LIGHTHOUSE_VERSION
    if [ ! -f "$d/.done" ]; then
        rm -rf "$d" && mkdir -p "$d"
        (cd "$d" && npm install --no-audit --no-fund --silent --no-save "lighthouse@$LIGHTHOUSE_VERSION" >&2) && touch "$d/.done"
    fi
    echo "$d"
}

# The native executable, for the picture the page is compared with.
native_exe() {
    local b=${QM_NATIVE_BUILD_DIR:-$root/build-tests}
    if [ ! -x "$b/quillmoor" ]; then
        cmake -S "$root" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        cmake --build "$b" -j "$jobs" --target quillmoor >&2
    fi
    echo "$b/quillmoor"
}

browser_tests() {
    local mode=${1:-}
    local pup exe
    pup=$(puppeteer_dir)
    exe=$(native_exe)
    if [ -z "$mode" ]; then
        echo "== The page in Chromium, Firefox and WebKit =="
        # shellcheck disable=SC2086
        QM_PUPPETEER_DIR=$pup node "$root/tests/web/engines_test.mjs" "$out/page" "$exe" ${QM_WEB_ENGINES:-}
        return
    fi
    echo "== The page's budgets in Chromium =="
    # shellcheck disable=SC2086
    QM_PUPPETEER_DIR=$pup QM_LIGHTHOUSE_DIR=${lh:-} node "$root/tests/web/page_test.mjs" "$out/page" "$root/tests/scripts" "$exe" $mode
    # Each engine's start-up and frame pace belong to the full bench only.
    case $mode in *--quick* | *--beside-others*) return 0 ;; esac
    echo "== Each engine's start-up and frame pace =="
    # shellcheck disable=SC2086
    QM_PUPPETEER_DIR=$pup node "$root/tests/web/engines_test.mjs" "$out/page" "$exe" ${QM_WEB_ENGINES:-} $mode
}

case "${1:-build}" in
    libs) install_packages; build_libs ;;
    build) install_packages; build_libs; mkdir -p "$out"; build_game quillmoor; assemble_page ;;
    serve) shift; serve "$@" ;;
    dist) dist "${2:-}" ;;
    unit) install_packages; build_libs; mkdir -p "$out"; unit_tests ;;
    test)
        install_packages; build_libs; mkdir -p "$out"
        build_game quillmoor; assemble_page
        unit_tests
        browser_tests
        # The page's budgets as they hold with other jobs beside it: frame
        # pacing and Lighthouse the best of a few runs (bench/web.sh takes
        # one of each, on an idle machine).
        lh=$(lighthouse_dir)
        browser_tests "--bench --beside-others --lighthouse"
        ;;
    bench)
        install_packages; build_libs; mkdir -p "$out"; build_game quillmoor; assemble_page
        lh=$(lighthouse_dir)
        browser_tests "--bench --lighthouse"
        ;;
    *) echo "usage: scripts/web.sh build|serve [--lan] [PORT]|dist [DIR]|test|bench" >&2; exit 2 ;;
esac
