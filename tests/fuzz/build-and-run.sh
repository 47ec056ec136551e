#!/usr/bin/env bash
# Builds the fuzz targets in this folder with libFuzzer, ASan and UBSan, then
# runs each one over its corpus.
#   tests/fuzz/build-and-run.sh [seconds per target, default 120]
# Binaries, new corpus entries and crash inputs go to $FUZZ_OUT (default: a
# new temporary folder, named at the end); the seeds in corpus/<name>/ are
# only read.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
seconds=${1:-120}
out=${FUZZ_OUT:-$(mktemp -d -t quillmoor-fuzz.XXXXXX)}
cxx=${FUZZ_CXX:-clang++}

# One line per target: its name, then the sources it links (repo-relative)
# and pkg:NAME for a library it needs through pkg-config.
# The harness is <name>_fuzz.cpp here and its seeds are in corpus/<name>/.
targets=(
  "settings engine/settings.cpp engine/log.cpp engine/storage.cpp"
  "script engine/script.cpp"
  "picture engine/codec.cpp engine/sdl/codec.cpp engine/files.cpp engine/storage.cpp pkg:sdl2 pkg:SDL2_image"
)

mkdir -p "$out"
for t in "${targets[@]}"; do
  read -r name sources <<<"$t"
  srcs=()
  pkgs=()
  for s in $sources; do
    if [[ $s == pkg:* ]]; then pkgs+=("${s#pkg:}"); else srcs+=("$repo/$s"); fi
  done
  flags=()
  libs=()
  if ((${#pkgs[@]})); then
    read -r -a flags <<<"$(pkg-config --cflags "${pkgs[@]}")"
    read -r -a libs <<<"$(pkg-config --libs "${pkgs[@]}")"
  fi
  echo "== building ${name}_fuzz"
  "$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$repo" "${flags[@]}" "$here/${name}_fuzz.cpp" "${srcs[@]}" "${libs[@]}" -o "$out/${name}_fuzz"
done

for t in "${targets[@]}"; do
  read -r name _ <<<"$t"
  mkdir -p "$out/$name/corpus" "$out/$name/crashes"
  echo "== fuzzing $name for ${seconds}s"
  # The first folder takes new finds, so the checked-in seeds stay as they are.
  "$out/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$out/$name/crashes/" -print_final_stats=1 \
    "$out/$name/corpus" "$here/corpus/$name"
done
echo "== all fuzz targets ran clean; binaries and finds in $out"
