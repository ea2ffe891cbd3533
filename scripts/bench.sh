#!/usr/bin/env bash
# Release build of the benchmarks, then runs them all (or those matching $1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD=build/bench
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF -DVELMOR_BENCH=ON >/dev/null
cmake --build "$BUILD"
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  case "$(basename "$b")" in *"${1:-}"*) SDL_VIDEODRIVER=offscreen "$b" ;; esac
done
