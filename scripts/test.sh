#!/usr/bin/env bash
# Set-up, build and the whole test suite under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD=${VELMOR_BUILD_DIR:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_SANITIZE=ON >/dev/null
cmake --build "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" "$@"
