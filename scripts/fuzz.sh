#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one: scripts/fuzz.sh NAME [seconds]
# New crashers belong in fuzz/corpus/NAME once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_FUZZ=ON -DVELMOR_SANITIZE=ON -DVELMOR_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target "fuzz_$1"
mkdir -p "$BUILD/corpus/$1"
"$BUILD/fuzz/fuzz_$1" -max_total_time="${2:-60}" "$BUILD/corpus/$1" "fuzz/corpus/$1"
