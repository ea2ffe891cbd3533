#!/usr/bin/env bash
# velmor-content: the demo tree is complete and the same bytes every time.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" "$tmp/a" >/dev/null || fail "first run exited $?"
"$tool" "$tmp/b" >/dev/null || fail "second run exited $?"
diff -r "$tmp/a" "$tmp/b" >/dev/null || fail "two runs differ: $(diff -rq "$tmp/a" "$tmp/b" | head -3)"

for f in Digits/digit_0.JPG Digits/digit_ddot.JPG Digits/digit_P.JPG Notification/Loader.jpg \
         Notification/loader_rd.tga Bitmap/Preview.bmp Bitmap/Logo.bmp Bitmap/screen_settings.bmp \
         cfg/settings.txt cfg/text.txt GUI/Font.tga GUI/FontWidth.ini Sound/loop.ogg Sound/chime.wav \
         Textures/flame.ifl Editor/Meshes/speaker.EMD Editor/Meshes/camera.EMD Editor/Meshes/Sphere.EMD Scene.xml; do
  [ -s "$tmp/a/Data/$f" ] || fail "missing $f"
done
[ "$(grep -c '=' "$tmp/a/Data/GUI/FontWidth.ini")" -eq 128 ] || fail "font widths"
"$tool" 2>/dev/null && fail "no folder accepted"
"$tool" /proc/no-such-place >/dev/null 2>&1 && fail "unwritable folder accepted"
echo "content tool: ok"
