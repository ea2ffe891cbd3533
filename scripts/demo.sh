#!/usr/bin/env bash
# Builds the programs (release) and runs the screensaver on the bundled demo
# scene: in a window where there is a display, otherwise offscreen with
# screenshots written to build/demo/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD=build/demo
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF >/dev/null
cmake --build "$BUILD"
SAVER="$BUILD/src/saver/velmor-saver"
if [ ! -x "$SAVER" ]; then
  echo "demo: the screensaver host is not part of this build yet; built the libraries and tools only."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p "$BUILD/screenshots"
  SDL_VIDEODRIVER=offscreen exec "$SAVER" /t --screenshots "$BUILD/screenshots" "$@"
fi
exec "$SAVER" /t "$@"
