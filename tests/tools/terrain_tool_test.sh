#!/usr/bin/env bash
# velmor-tool terrain import: a grayscale image becomes a terrain node in a
# new scene and in an existing one; bad images and options are refused
# with one line and leave the scene as it was.
set -u
tool=$(realpath "$1")
data=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$tmp" || fail "no scratch folder"

out=$("$tool" terrain import --name Hills --size 40x30 --height 8 --base -2 --texture grass.jpg \
      "$data/ramp5x4.png" scene.xml) || fail "import exited $?"
grep -q 'terrain "Hills": 5 x 4 vertices over 40 x 30 .*new scene' <<<"$out" || fail "summary: $out"
grep -q '<NumX val="5"' scene.xml || fail "NumX"
grep -q '<NumZ val="4"' scene.xml || fail "NumZ"
grep -q '<TexName val="grass.jpg"' scene.xml || fail "material"
# Black is the base, white base + height; the first row is the image's top.
heights=$(grep '<Height ' scene.xml | sed 's/.*val="\([^"]*\)".*/\1/' | tr '\n' ' ')
set -- $heights
[ "$#" -eq 20 ] || fail "20 heights expected: $heights"
[ "$1" = "-2.000000" ] || fail "black vertex: $1"
[ "$5" = "6.000000" ] || fail "white vertex: $5"
[ "${20}" = "6.000000" ] || fail "last vertex: ${20}"
"$tool" scene info scene.xml | grep -q 'Terrain *1' || fail "info does not see the terrain"

# Into an existing scene, beside what it holds; large images are sampled down.
cp scene.xml before.xml
"$tool" terrain import --name Far "$data/wide300x260.png" scene.xml >/dev/null || fail "second import"
"$tool" scene info scene.xml | grep -q 'Terrain *2' || fail "two terrains expected"
grep -q '<NumX val="257"' scene.xml || fail "not sampled down to 257"

# Refusals: one line, exit code, scene untouched.
cp scene.xml kept.xml
printf 'not an image' >bad.png
for args in "bad.png scene.xml" "missing.png scene.xml" "--size 0x5 $data/ramp5x4.png scene.xml" \
            "--height nan $data/ramp5x4.png scene.xml" "--frob $data/ramp5x4.png scene.xml" \
            "$data/ramp5x4.png" "--size 10x10 $data/ramp5x4.png notxml.png"; do
  [ "$args" = "--size 10x10 $data/ramp5x4.png notxml.png" ] && cp bad.png notxml.png
  "$tool" terrain import $args >out 2>err && fail "accepted: $args"
  [ "$(wc -l <err)" -ge 1 ] || fail "no error line: $args"
  cmp -s scene.xml kept.xml || fail "scene changed by: $args"
done
"$tool" terrain --help | grep -q 'terrain import' || fail "help"
exit 0
