#!/usr/bin/env bash
# Builds the programs (release) and runs the packed demo screensaver: in its
# test window where there is a display (the space bar or the close box ends
# it), otherwise offscreen for a few seconds, writing its frames as PNG
# screenshots and saying where.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD=build/demo
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF >/dev/null
cmake --build "$BUILD"
SAVER="$BUILD/demo/velmor-demo-saver"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$SAVER" /t "$@"
fi
SHOTS="$BUILD/screenshots"
rm -rf "$SHOTS" && mkdir -p "$SHOTS"
SDL_VIDEODRIVER=offscreen "$SAVER" --capture "$SHOTS" --seconds "${DEMO_SECONDS:-4}" "$@"
echo "demo: no display here; the saver ran offscreen and wrote $(ls "$SHOTS" | wc -l) frames to $SHOTS"
