#!/usr/bin/env bash
# velmor-tool scene: info on a sample file, resave, and the error paths.
set -u
tool=$1
sample=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$tool" scene info "$sample") || fail "info exited $?"
grep -q 'camera: eye (10.5, 2, -4), yaw -23.5, pitch 5' <<<"$out" || fail "camera line: $out"
grep -q 'folders: 1 (folder index 2)' <<<"$out" || fail "folders: $out"
grep -qE '^  Loader +1$' <<<"$out" || fail "skipped Loader: $out"

# The sample holds a node of a type this build does not know: a plain resave
# refuses and writes nothing, --drop-unknown writes and names what it dropped.
"$tool" scene resave "$sample" "$tmp/out.xml" 2>"$tmp/err" && fail "resave dropped a node and exited 0"
grep -q 'not resaved: 1 node of type "Loader" could not be loaded' "$tmp/err" || fail "refusal names the type: $(cat "$tmp/err")"
[ -e "$tmp/out.xml" ] && fail "a refused resave wrote its output"
"$tool" scene resave --drop-unknown "$sample" "$tmp/out.xml" 2>"$tmp/err" || fail "resave --drop-unknown exited $?"
grep -q 'dropped 1 node of type "Loader"' "$tmp/err" || fail "dropped types not named: $(cat "$tmp/err")"
grep -q '<alpha val="-23.500000">' "$tmp/out.xml" || fail "resaved camera"
grep -q '<path val="Rocks">' "$tmp/out.xml" || fail "resaved folder"
grep -q 'Loader' "$tmp/out.xml" && fail "dropped node still written"

# Texts cut to their fields keep whole characters: 254 'a' and a two-byte
# letter as a name, 30 'x' and one as a trigger parameter.
a254=$(printf 'a%.0s' $(seq 254)); x30=$(printf 'x%.0s' $(seq 30))
printf '<?xml version="1.0" encoding="UTF-8"?>\n<Scene><SceneControllers><Node><Name val="%s\xc3\xa9"/>
<Type val="Triger"/><Properties><command><Node val="A"/><command val="Show"/><p1 val="%s\xc3\xa9"/></command>
</Properties></Node></SceneControllers></Scene>\n' "$a254" "$x30" >"$tmp/long.xml"
"$tool" scene resave "$tmp/long.xml" "$tmp/long-out.xml" || fail "resave of cut texts exited $?"
grep -q "<Name val=\"$a254\">" "$tmp/long-out.xml" || fail "cut name"
grep -q "<p1 val=\"$x30\">" "$tmp/long-out.xml" || fail "cut parameter"
"$tool" scene info "$tmp/long-out.xml" >/dev/null || fail "resaved file does not read"

# A save that does not read back is an error and leaves OUT as it was: read
# without a declaration, a name ends in a lone UTF-8 lead byte, which the
# saved UTF-8 file cannot hold.
printf '<Scene><SceneControllers><Node><Name val="abc\xc3"/><Type val="Triger"/></Node></SceneControllers></Scene>' \
    >"$tmp/lone.xml"
echo keep >"$tmp/lone-out.xml"
"$tool" scene resave "$tmp/lone.xml" "$tmp/lone-out.xml" 2>"$tmp/err" && fail "unreadable save reported success"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line: $(cat "$tmp/err")"
grep -q 'does not read back' "$tmp/err" || fail "reason: $(cat "$tmp/err")"
[ "$(cat "$tmp/lone-out.xml")" = keep ] || fail "a failed resave replaced its output"
ls "$tmp" | grep -q 'lone-out.xml.' && fail "temporary file left behind"

# Elements nested 50,000 deep behind '/>' in text, a comment or CDATA: a
# one-line refusal, never a crash.
for f in "$(dirname "$sample")"/nest-*.xml; do
  "$tool" scene info "$f" >/dev/null 2>"$tmp/err"
  rc=$?
  [ $rc -eq 1 ] || fail "$f: scene info exited $rc"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$f: error is not one line"
  "$tool" scene check "$f" >/dev/null 2>&1
  [ $? -eq 1 ] || fail "$f: scene check did not refuse it"
done

# What a reader cannot keep is not resaved: a terrain grid beyond the
# budget or the extents (left out on loading, never replaced by another),
# a material past the table, more decals than a modifier holds.
terrain() {  # NAME PROPERTIES [GFX]
  printf '<Node><Name val="%s"/><Type val="Terrain"/><Properties>%s</Properties>%s</Node>' "$1" "$2" "${3:-}"
}
cells=$(printf '<LandCell><TextIndex val="1"/><Height val="%s"/></LandCell>' 1 2 3 4)
materials() { for k in $(seq "$1"); do printf '<Material><TexName val="m%s.bmp"/></Material>' "$k"; done; }
decals=$(for k in $(seq 1001); do printf '<Decal><dx val="1"/><dz val="1"/></Decal>'; done)
i=0
for props in "<NumX val=\"300\"/><NumZ val=\"300\"/>$cells" "<sizeX val=\"2000000\"/>$cells" \
             "<sizeZ val=\"0.000000\"/>$cells" "$(materials 51)<NumX val=\"2\"/><NumZ val=\"2\"/>" \
             "decals"; do
  i=$((i + 1))
  if [ "$props" = decals ]; then
    body=$(terrain T "" "<GFX><Type val=\"Decals\"/><Properties>$decals</Properties></GFX>")
  else
    body=$(terrain T "$props")
  fi
  printf '<Scene><SceneObjects>%s</SceneObjects></Scene>' "$body" >"$tmp/lost$i.xml"
  "$tool" scene resave "$tmp/lost$i.xml" "$tmp/lost$i-out.xml" 2>"$tmp/err" && fail "case $i: lossy resave exited 0"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "case $i: not one line: $(cat "$tmp/err")"
  grep -q 'not resaved: Terrain "T"\|not resaved: Decals "T"' "$tmp/err" || fail "case $i: reason: $(cat "$tmp/err")"
  [ -e "$tmp/lost$i-out.xml" ] && fail "case $i: a refused resave wrote its output"
  "$tool" scene info "$tmp/lost$i.xml" 2>/dev/null | grep -A1 '^not kept' | grep -q '"T"' || fail "case $i: info does not say what is not kept"
done

# Every material of the table and the vertices using them resave as read;
# a grid of any shape within the budget too.
printf '<Scene><SceneObjects>%s</SceneObjects></Scene>' \
  "$(terrain T "$(materials 40)<NumX val=\"2\"/><NumZ val=\"2\"/><LandCell><TextIndex val=\"38\"/><Height val=\"1\"/></LandCell>")" \
  >"$tmp/many.xml"
"$tool" scene resave "$tmp/many.xml" "$tmp/many-out.xml" || fail "40 materials: resave exited $?"
[ "$(grep -c '<Material>' "$tmp/many-out.xml")" -eq 40 ] || fail "materials dropped"
grep -q '<TextIndex val="38">' "$tmp/many-out.xml" || fail "material index 38 not kept"
printf '<Scene><SceneObjects>%s</SceneObjects></Scene>' \
  "$(terrain T "<NumX val=\"400\"/><NumZ val=\"3\"/>$cells")" >"$tmp/long.xml"
"$tool" scene resave "$tmp/long.xml" "$tmp/long-out.xml" || fail "400 x 3 grid: resave exited $?"
grep -q '<NumX val="400">' "$tmp/long-out.xml" || fail "400 x 3 grid not kept"
[ "$(grep -c '<LandCell>' "$tmp/long-out.xml")" -eq 1200 ] || fail "400 x 3 grid cells"

# Node names are unique: check lists each name used more than once.
printf '<Scene><SceneObjects>%s%s</SceneObjects><SceneControllers><Node><Name val="Ground"/><Type val="Triger"/></Node></SceneControllers></Scene>' \
  "$(terrain Ground "")" "$(terrain Ground "")" >"$tmp/dup.xml"
"$tool" scene check --root "$tmp" "$tmp/dup.xml" >"$tmp/out" 2>"$tmp/err" && fail "duplicate names not flagged"
grep -q 'duplicate name: "Ground" (3 nodes)' "$tmp/out" || fail "duplicate listing: $(cat "$tmp/out")"
grep -q '1 node names of' "$tmp/err" || fail "duplicate summary: $(cat "$tmp/err")"

"$tool" scene info "$tmp/missing.xml" 2>"$tmp/err" && fail "missing file accepted"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line"
"$tool" scene resave "$sample" "$tmp/no/such/dir/out.xml" 2>/dev/null && fail "unwritable output accepted"
"$tool" scene frobnicate 2>/dev/null && fail "unknown command accepted"
"$tool" scene info --help | grep -q usage || fail "help"
echo "scene tool: ok"
