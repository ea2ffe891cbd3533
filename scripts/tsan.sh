#!/usr/bin/env bash
# The audio back end runs a worker thread that calls back into the sound
# manager: its tests and the sound-node tests, built with ThreadSanitizer
# into build/tsan. Only the audio test program and what it links are built.
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD=${VELMOR_TSAN_BUILD_DIR:-build/tsan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_TSAN=ON -DVELMOR_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target test_audio
cd "$BUILD"
# A reported race fails its test (tests/tsan/TsanDefaults.cpp).
ctest --output-on-failure -j"$(nproc)" -R '^(Sound[A-Za-z]*|AudioNoDevice)\.|^audio_no_device$' "$@"
