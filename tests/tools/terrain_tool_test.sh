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
# Tiny extents do not survive the file's six decimals: refused.
"$tool" terrain import --size 10x0.0000001 "$data/ramp5x4.png" tiny.xml 2>err && fail "tiny extent accepted"
[ -e tiny.xml ] && fail "tiny extent wrote a scene"
grep -q 'from 0.01 to 1e6' err || fail "tiny extent reason: $(cat err)"

# Pictures whose header asks for more than the decoder allows are refused
# from the header, with one line.
for png in huge-grey8-16384.png huge-rgba16-16384.png; do
  "$tool" terrain import "$data/$png" huge.xml >out 2>err && fail "$png accepted"
  [ "$(wc -l <err)" -eq 1 ] || fail "$png: not one line: $(cat err)"
  grep -q '16384 x 16384 pixels are more than the decoder allows' err || fail "$png: reason: $(cat err)"
  [ -e huge.xml ] && fail "$png wrote a scene"
done

# Node names are unique: the default name takes the editor's "_N" when
# "Terrain" is taken; a name asked for that is taken is refused.
"$tool" terrain import "$data/ramp5x4.png" names.xml >/dev/null || fail "first default import"
out=$("$tool" terrain import "$data/ramp5x4.png" names.xml) || fail "second default import"
grep -q 'terrain "Terrain_1"' <<<"$out" || fail "second name: $out"
[ "$(grep -c '<Name val="Terrain' names.xml)" -eq 2 ] || fail "two terrains expected"
cp names.xml names-kept.xml
"$tool" terrain import --name Terrain_1 "$data/ramp5x4.png" names.xml 2>err && fail "taken name accepted"
grep -q 'already called "Terrain_1"' err || fail "taken name reason: $(cat err)"
cmp -s names.xml names-kept.xml || fail "refused import changed the scene"
"$tool" scene check names.xml | grep -q 'duplicate name' && fail "scene check flags unique names"

# A scene holding a node and a modifier this build cannot load is not
# rewritten without them.
cat >unk.xml <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Scene><SceneObjects>
<Node><Name val="Mystery"/><Type val="FutureNode"/><Properties><Whatever val="1.0"/></Properties></Node>
<Node><Name val="L"/><Type val="AmbientLight"/><Properties/>
<GFX><Type val="FutureMod"/><Properties><k val="1"/></Properties></GFX></Node>
</SceneObjects></Scene>
EOF
cp unk.xml unk-kept.xml
"$tool" terrain import "$data/ramp5x4.png" unk.xml >out 2>err && fail "scene with unknown types rewritten"
[ "$(wc -l <err)" -eq 1 ] || fail "unknown types: not one line: $(cat err)"
grep -q 'FutureNode' err || fail "unknown type not named: $(cat err)"
cmp -s unk.xml unk-kept.xml || fail "scene with unknown types changed"
sed -i '/Mystery/d' unk.xml
"$tool" terrain import "$data/ramp5x4.png" unk.xml >out 2>err && fail "scene with an unknown modifier rewritten"
grep -q 'FutureMod' err || fail "unknown modifier not named: $(cat err)"

"$tool" terrain --help | grep -q 'terrain import' || fail "help"
exit 0
