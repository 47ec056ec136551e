#!/usr/bin/env bash
# Builds and runs Quillmoor for other machines from this one:
#
#   scripts/cross.sh arm64 test [ARGS]   cross-build for arm64 Linux, run ctest (with ARGS) under qemu-user
#   scripts/cross.sh arm64 run ARGS      the arm64 game through the emulator, from the current folder
#   scripts/cross.sh windows build       the game for Windows (mingw-w64), a folder and its .zip
#   scripts/cross.sh windows test [ARGS] that build's tests under wine (ctest ARGS: -R NAME, ...)
#   scripts/cross.sh windows run ARGS    the Windows game under wine, from the current folder
#   scripts/cross.sh setup               only make (or update) the cached toolchains
#
# Everything it installs lives in one Debian chroot in a cache folder
# (QM_CROSS_CACHE, /var/cache/quillmoor/cross by default), made once with
# mmdebstrap and reused: foreign-architecture SDL packages conflict with
# packages a desktop machine has, so the machine's own packages stay as they
# are. The emulator is unpacked, not installed, so no binfmt handler is
# registered machine-wide; the tests start the game through it explicitly.
# QM_WERROR=ON makes the game's warnings errors, as CI does.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cache=${QM_CROSS_CACHE:-/var/cache/quillmoor/cross}
root=$cache/root
jobs=${QM_JOBS:-6}
suite=bookworm
mirror=http://deb.debian.org/debian

# Bump when the list changes; a chroot with an older stamp gets the new packages.
chroot_version=1
chroot_packages="build-essential cmake ninja-build pkg-config python3 dpkg-dev ca-certificates zip
  nlohmann-json3-dev libcli11-dev googletest default-jdk-headless
  crossbuild-essential-arm64
  libsdl2-dev:arm64 libsdl2-image-dev:arm64 libsdl2-ttf-dev:arm64 libsdl2-mixer-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64"

die() { echo "cross.sh: $*" >&2; exit 1; }

# Runs a command inside the chroot, in a mount namespace of its own so nothing
# stays mounted: the repo, /tmp and the current folder appear at their own paths.
in_root() {
    # A current folder the chroot has of its own (/, /usr, ...) can't be
    # mounted over it: it appears under /host instead.
    local cwd=$PWD at=$PWD
    case "$cwd/" in
    "$src"/* | /tmp/*) ;;
    *) [ -e "$root$cwd" ] && [ -n "$(ls -A "$root$cwd" 2>/dev/null)" ] && at=/host${cwd%/} ;;
    esac
    unshare -m --propagation private bash -c '
        set -e
        root=$1 src=$2 cwd=$3 at=$4; shift 4
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        for d in "$src" /tmp; do
            mkdir -p "$root$d"
            mountpoint -q "$root$d" || mount --bind "$d" "$root$d"
        done
        case "$cwd/" in
        "$src"/* | /tmp/*) ;;
        *) mkdir -p "$root$at" && { mountpoint -q "$root$at" || mount --bind "$cwd" "$root$at"; } ;;
        esac
        exec chroot "$root" /usr/bin/env -C "$at" HOME=/root PATH=/usr/local/bin:/usr/bin:/bin \
            LANG=C.UTF-8 TERM=dumb WINEDEBUG=-all WINEPREFIX=/root/.wine WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
    ' _ "$root" "$src" "$cwd" "$at" "$@"
}

setup_host() {
    [ "$(id -u)" = 0 ] || die "needs root (for the chroot in $cache)"
    command -v mmdebstrap >/dev/null ||
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq mmdebstrap >/dev/null
}

setup_chroot() {
    setup_host
    local stamp=$root/.qm-chroot-version
    if [ ! -f "$stamp" ]; then
        echo "== Making the cross chroot in $root (once) =="
        rm -rf "$root.tmp"
        mkdir -p "$cache"
        mmdebstrap --mode=root --variant=apt --architectures=amd64,arm64 \
            --include="$(echo $chroot_packages | tr ' ' ,)" \
            --aptopt='APT::Install-Recommends "false"' \
            "$suite" "$root.tmp" \
            "deb $mirror $suite main" "deb-src $mirror $suite main" \
            "deb $mirror $suite-updates main" "deb-src $mirror $suite-updates main" \
            "deb http://deb.debian.org/debian-security $suite-security main"
        rm -rf "$root"
        mv "$root.tmp" "$root"
        echo $chroot_version >"$stamp"
    elif [ "$(cat "$stamp")" != $chroot_version ]; then
        echo "== Updating the cross chroot =="
        in_root apt-get update -qq
        in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            $chroot_packages >/dev/null
        echo $chroot_version >"$stamp"
    fi
    # The emulator, unpacked rather than installed: its package would register
    # a binfmt handler where binfmt_misc is mounted.
    if [ ! -x "$root/usr/local/bin/qemu-aarch64-static" ]; then
        rm -rf "$root/opt/qemu" && mkdir -p "$root/opt/qemu"
        in_root bash -c 'cd /opt/qemu && apt-get update -qq && apt-get download qemu-user-static >/dev/null &&
            dpkg -x qemu-user-static_*.deb x && cp x/usr/bin/qemu-aarch64-static /usr/local/bin/ &&
            rm -rf /opt/qemu'
    fi
}

# ctest in the chroot, then its summary line and what was skipped.
run_ctest() {
    local build=$1 name=$2 log
    shift 2
    log=$(mktemp)
    set +e
    in_root ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 900 "$@" >"$log" 2>&1
    local rc=$?
    set -e
    grep -av '^ *[0-9]*/[0-9]* Test *#\|^ *Start  *[0-9]*:' "$log" |
        sed -n '/tests passed\|The following tests\|\*\*\*/,$p' | head -80
    echo "$name: $(grep -ac ' Passed ' "$log") passed, $(grep -ac '\*\*\*Skipped\| Not Run' "$log") skipped," \
        "$(grep -ac '\*\*\*Failed\|\*\*\*Exception\|\*\*\*Timeout' "$log") failed"
    rm -f "$log"
    return $rc
}

# The native build's optimisation, without its debug information: these
# builds are for running the game and its tests, and debug information
# only makes their compiles and links slower.
nodebug=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")

# Builds, showing only what went wrong.
build_quietly() {
    local log rc=0
    log=$(mktemp)
    in_root cmake --build "$1" -j "$jobs" >"$log" 2>&1 || rc=$?
    [ $rc = 0 ] || grep -av '^\[' "$log" | tail -60
    rm -f "$log"
    return $rc
}

arm64_build=${QM_ARM64_BUILD:-$src/build-arm64}
arm64_build() {
    setup_chroot
    echo "== arm64: building in $arm64_build =="
    in_root env JAVA_HOME=/usr/lib/jvm/default-java cmake -S "$src" -B "$arm64_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/arm64-linux.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${nodebug[@]}" \
        -DQM_BENCH=OFF -DQM_ASSET_TOOLS=OFF -DQM_WERROR="${QM_WERROR:-OFF}" >/dev/null
    build_quietly "$arm64_build" || die "arm64 build failed"
}

# SDL2, SDL2_image, SDL2_ttf (with FreeType and HarfBuzz) and SDL2_mixer as
# Windows DLLs, built once from Debian's source packages in the chroot, with
# the decoders they carry themselves (PNG, MP3, OGG, WAV): no other DLL.
# GoogleTest too, from Debian's copy of its sources. Text is shaped by
# HarfBuzz as Debian's own SDL2_ttf does, so labels measure and draw alike
# on every platform (the font's kerning is only in its shaping tables).
# Each recipe has a prefix of its own: builds of an older checkout keep theirs.
windows_libs_version=2
windows_prefix=/opt/qm/mingw-$windows_libs_version
windows_libs() {
    setup_chroot
    local stamp=$root$windows_prefix/.qm-done
    [ -f "$stamp" ] && return 0
    echo "== Windows: building SDL2 and its libraries as DLLs (once) =="
    rm -rf "$root$windows_prefix" "$root$windows_prefix.src"
    mkdir -p "$root$windows_prefix.src"
    cp "$src/cmake/mingw-w64.cmake" "$root$windows_prefix.src/mingw-w64.cmake"
    in_root bash -euo pipefail -c '
        prefix=$1 jobs=$2
        cd "$prefix.src"
        apt-get update -qq
        apt-get source -qq libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype harfbuzz >/dev/null 2>&1
        build() {  # folder, then its CMake options
            local dir=$1; shift
            echo "-- $dir"
            cmake -S "$dir" -B "$dir/build-mingw" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix.src/mingw-w64.cmake" \
                -DQM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
                "$@" >"$dir.log" 2>&1 || { tail -30 "$dir.log"; exit 1; }
            cmake --build "$dir/build-mingw" -j "$jobs" >>"$dir.log" 2>&1 || { tail -30 "$dir.log"; exit 1; }
            cmake --install "$dir/build-mingw" >/dev/null
        }
        build freetype-*/ -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
            -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
        build harfbuzz-*/ -DBUILD_SHARED_LIBS=OFF -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF \
            -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
        build libsdl2-2*/ -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
        build libsdl2-image-*/ -DBUILD_SHARED_LIBS=ON -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
            -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
            -DSDL2IMAGE_WEBP=OFF
        # HarfBuzz and FreeType static inside SDL2_ttf.dll; HarfBuzz is C++.
        build libsdl2-ttf-*/ -DBUILD_SHARED_LIBS=ON -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
            -DSDL2TTF_HARFBUZZ=ON -Dharfbuzz_LINK_LIBRARIES="$prefix/lib/libfreetype.a;stdc++"
        build libsdl2-mixer-*/ -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
            -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
            -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_MINIMP3=ON \
            -DSDL2MIXER_MP3_MPG123=OFF
        build /usr/src/googletest -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
        # Each library'\''s licence and notices as Debian states them for its
        # whole source (what it carries inside too), for the player'\''s zip.
        mkdir -p "$prefix/share/notices"
        for d in libsdl2-2*/ libsdl2-image-*/ libsdl2-ttf-*/ libsdl2-mixer-*/ freetype-*/ harfbuzz-*/; do
            d=${d%/}
            cp "$d/debian/copyright" "$prefix/share/notices/${d%%-[0-9]*}.copyright"
        done
        # The game has its own main and chooses its subsystem itself:
        # no SDL2main, no main renamed, no -mwindows from SDL.
        sed -i "s/ -lmingw32 -mwindows -lSDL2main / /; s/ -Dmain=SDL_main//" "$prefix/lib/pkgconfig/sdl2.pc"
    ' _ "$windows_prefix" "$jobs"
    rm -rf "$root$windows_prefix.src"
    touch "$stamp"
}

windows_build=${QM_WINDOWS_BUILD:-$src/build-windows}
windows_runtime="/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
  /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
  $windows_prefix/bin/SDL2.dll $windows_prefix/bin/SDL2_image.dll
  $windows_prefix/bin/SDL2_ttf.dll $windows_prefix/bin/SDL2_mixer.dll"
windows_build() {
    windows_libs
    # The header-only libraries, in this build's own folder (never the build
    # machine's /usr/include, whose C headers are Linux's), copied with their
    # times kept: an unchanged header recompiles nothing.
    local deps=$windows_build/deps
    in_root bash -c "mkdir -p '$deps/include' '$deps/share/cmake' &&
        cp -a --update /usr/include/nlohmann /usr/include/CLI '$deps/include/' &&
        cp -a --update /usr/share/cmake/nlohmann_json /usr/share/cmake/CLI11 '$deps/share/cmake/'"
    echo "== Windows: building in $windows_build =="
    in_root env JAVA_HOME=/usr/lib/jvm/default-java cmake -S "$src" -B "$windows_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" -DQM_WINDOWS_PREFIX=$windows_prefix \
        -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${nodebug[@]}" \
        -DQM_JAVA=OFF -DQM_BENCH=OFF -DQM_ASSET_TOOLS=OFF -DCMAKE_CROSSCOMPILING_EMULATOR=$wine \
        -DQM_WERROR="${QM_WERROR:-OFF}" >/dev/null
    # The runtime beside the binaries, as in the player's folder.
    in_root cp -a --update $windows_runtime "$windows_build/"
    build_quietly "$windows_build" || die "Windows build failed"
    windows_folder
}

# The folder a player unzips: the game, its DLLs, the assets, a readme and
# the notices of every DLL, the texts with Windows' line ends.
windows_folder() {
    local dir=$windows_build/Quillmoor
    rm -rf "$dir" "$dir-windows.zip"
    mkdir -p "$dir"
    in_root bash -c "cp $(echo $windows_runtime) '$windows_build/quillmoor.exe' '$dir/' &&
        x86_64-w64-mingw32-strip --strip-unneeded '$dir'/*.exe '$dir'/*.dll"
    cp -r "$src/assets" "$dir/assets"
    rm -f "$dir/assets/README.md"
    sed 's/$/\r/' "$src/desktop/windows-readme.txt" >"$dir/README.txt"
    windows_notices | sed 's/\r*$/\r/' >"$dir/THIRD-PARTY-NOTICES.txt"
    local dll
    for dll in "$dir"/*.dll; do
        grep -q "^$(basename "$dll")" "$dir/THIRD-PARTY-NOTICES.txt" ||
            die "THIRD-PARTY-NOTICES.txt says nothing of $(basename "$dll")"
    done
    (cd "$windows_build" && in_root zip -qr9 Quillmoor-windows.zip Quillmoor)
    local size
    size=$(du -sb "$dir" | cut -f1)
    echo "Windows folder: $dir ($((size / 1024)) KiB), zip: $dir-windows.zip"
    [ "$size" -le $((25 * 1024 * 1024)) ] || die "the Windows folder is over 25 MB"
}

# What each DLL of the folder is, then the licences of all they hold.
windows_notices() {
    local n=$root$windows_prefix/share/notices
    cat <<'TEXT'
Quillmoor for Windows: third-party notices

The DLLs beside quillmoor.exe are free software by others. Each is listed
with what it holds; their copyright and licence texts follow, as Debian
states them for the sources they were built from.

SDL2.dll             Simple DirectMedia Layer 2 (zlib licence)
SDL2_image.dll       SDL_image (zlib licence), with stb_image inside
SDL2_ttf.dll         SDL_ttf (zlib licence), with FreeType (FreeType
                     Licence) and HarfBuzz (MIT licence) inside
SDL2_mixer.dll       SDL_mixer (zlib licence), with minimp3 and stb_vorbis
                     inside
libstdc++-6.dll      GCC's runtime libraries (GPL 3 with the GCC Runtime
libgcc_s_seh-1.dll   Library Exception)
libwinpthread-1.dll  mingw-w64's winpthreads (MIT licence)

Portions of this software are copyright (C) The FreeType Project
(www.freetype.org). All rights reserved.
TEXT
    local f
    for f in libsdl2 libsdl2-image libsdl2-ttf freetype harfbuzz libsdl2-mixer; do
        printf '\n\n==== %s (source package %s) ====\n\n' "$(case $f in
            libsdl2) echo SDL2.dll ;; libsdl2-image) echo SDL2_image.dll ;;
            libsdl2-ttf | freetype | harfbuzz) echo SDL2_ttf.dll ;; libsdl2-mixer) echo SDL2_mixer.dll ;;
            esac)" "$f"
        cat "$n/$f.copyright"
    done
    printf '\n\n==== libstdc++-6.dll, libgcc_s_seh-1.dll (GCC) ====\n\n'
    cat "$root/usr/share/doc/gcc-mingw-w64-base/copyright"
    printf '\n\n==== libwinpthread-1.dll (mingw-w64) ====\n\n'
    cat "$root/usr/share/doc/mingw-w64-x86-64-dev/copyright"
}

# Wine keeps its prefix in the chroot; the first start makes it (once).
wine=/usr/lib/wine/wine64
windows_wine() {
    [ -d "$root/root/.wine" ] || in_root $wine wineboot -i >/dev/null 2>&1 || true
    in_root $wine "$@"
}

main() {
    [ $# -ge 1 ] || die "usage: scripts/cross.sh setup | arm64 test|run ARGS | windows build|test|run ARGS"
    case "$1" in
    setup) setup_chroot ;;
    arm64)
        case "${2:-}" in
        build) arm64_build ;;
        test)
            arm64_build
            echo "== arm64: the suite under qemu-user =="
            shift 2
            run_ctest "$arm64_build" arm64 "$@"
            ;;
        run)
            shift 2
            [ -x "$arm64_build/quillmoor" ] || arm64_build >&2
            in_root qemu-aarch64-static "$arm64_build/quillmoor" "$@"
            ;;
        *) die "usage: scripts/cross.sh arm64 build|test|run ARGS" ;;
        esac
        ;;
    windows)
        case "${2:-}" in
        libs) windows_libs ;;
        build) windows_build ;;
        test)
            windows_build
            echo "== Windows: the suite under wine =="
            [ -d "$root/root/.wine" ] || in_root $wine wineboot -i >/dev/null 2>&1 || true
            shift 2
            run_ctest "$windows_build" windows "$@"
            ;;
        run)
            shift 2
            [ -f "$windows_build/Quillmoor/quillmoor.exe" ] || windows_build >&2
            windows_wine "$windows_build/Quillmoor/quillmoor.exe" "$@"
            ;;
        *) die "usage: scripts/cross.sh windows build|test|run ARGS" ;;
        esac
        ;;
    *) die "unknown target $1" ;;
    esac
}

main "$@"
