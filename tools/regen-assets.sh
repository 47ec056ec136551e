#!/usr/bin/env bash
# Rebuilds the asset generators and regenerates every picture, sound and the
# font in assets/. The output is deterministic: running it twice changes
# nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_ASSET_BUILD_DIR:-$root/build-assets}
font_pkg=fonts-comfortaa
font_src=/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf
licence_src=/usr/share/doc/fonts-comfortaa/OFL.txt.gz

need=()
for p in libcairo2-dev libfreetype-dev libmp3lame-dev pkg-config cmake g++ python3-fontforge python3-fonttools \
  $font_pkg; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  else
    echo "missing packages; run: sudo apt-get install ${need[*]}" >&2
    exit 1
  fi
fi

# The tools alone, without the rest of the game.
wrap=$build/wrap
mkdir -p "$wrap"
cat > "$wrap/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(QuillmoorAssetTools LANGUAGES C CXX)
add_subdirectory("$root/tools" tools)
CMAKE
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
cmake -S "$wrap" -B "$build/out" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/out" --parallel ${QM_JOBS:-} >/dev/null
tools=$build/out/tools

assets=$root/assets
mkdir -p "$assets"
# The labels' face: the Bold face with heavier figures (tools/fontgen). The
# outline code's complaints go to a log, shown only when it fails.
font_log=$build/fontgen.log
if ! "$root/tools/fontgen/heavy_figures.py" "$font_src" "$assets/LuckiestGuy.ttf" >"$font_log" 2>&1; then
  cat "$font_log" >&2
  exit 1
fi
chmod 644 "$assets/LuckiestGuy.ttf"
zcat "$licence_src" > "$assets/LICENSE-font.txt"
"$tools/qm_artgen" --font "$assets/LuckiestGuy.ttf" --out "$assets" --windows-icon "$root/desktop/quillmoor.ico"
"$tools/qm_soundgen" --out "$assets"
if [ -n "${QM_SHEET:-}" ]; then
  "$tools/qm_sheet" --assets "$assets" --out "$QM_SHEET"
fi
du -sh "$assets"
