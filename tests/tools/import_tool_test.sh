#!/usr/bin/env bash
# velmor-tool import: an OBJ with its texture and the shared glTF samples
# (where present) written into a Data folder with a summary; bad command
# lines exit 2, unreadable models and refusals exit 1 with one line on
# standard error and nothing written.
set -u
tool=$1
samples=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" import --help | grep -q -- '--max-bones' || fail "import --help"
"$tool" --help | grep -q '^  import ' || fail "import missing from the group list"

cd "$tmp"
printf 'newmtl paint\nmap_Kd paint.tga\n' >quad.mtl
printf 'mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl paint\nf 1/1 2/2 3/3 4/4\n' >quad.obj
# A 1 x 1 uncompressed TGA: copied as it stands, the engine reads TGA.
printf '\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\40\10\377\0\0\377' >paint.tga
out=$("$tool" import quad.obj --out "$tmp/Data" --name Quad 2>"$tmp/err") || fail "obj import exited $?: $(cat "$tmp/err")"
grep -q '^meshes: 1 (4 vertices, 2 triangles, 1 materials)$' <<<"$out" || fail "obj summary: $out"
grep -q '^bones: 0, locators: 0$' <<<"$out" || fail "obj bones: $out"
grep -q '^clips: 0$' <<<"$out" || fail "obj clips: $out"
grep -q '^  paint.tga (' <<<"$out" || fail "obj texture: $out"
[ -f Data/Meshes/Quad.emd ] || fail "no Quad.emd"
[ ! -e Data/Meshes/Quad.eap ] || fail "a graph for a model without clips"
cmp -s paint.tga Data/Textures/paint.tga || fail "texture not copied as it stands"
"$tool" emd info Data/Meshes/Quad.emd | grep -q '1 textures: "paint.tga"' || fail "material names another texture"

# A second model of that name, with another picture of that name, into the
# same folder: both get free names, and the first model's files stay.
mkdir other
printf 'newmtl paint\nmap_Kd paint.tga\n' >other/quad.mtl
cp quad.obj other/quad.obj
printf '\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\40\10\0\377\0\377' >other/paint.tga
cp Data/Meshes/Quad.emd first.emd
out=$("$tool" import other/quad.obj --out "$tmp/Data" --name Quad 2>"$tmp/err") || fail "second import exited $?: $(cat "$tmp/err")"
grep -q '^model: Quad_2$' <<<"$out" || fail "second model's name: $out"
grep -q '^warning: the folder holds another paint.tga already; written as paint_2.tga$' <<<"$out" || fail "texture: $out"
cmp -s first.emd Data/Meshes/Quad.emd || fail "the first mesh was overwritten"
cmp -s paint.tga Data/Textures/paint.tga || fail "the first texture was overwritten"
cmp -s other/paint.tga Data/Textures/paint_2.tga || fail "second texture"
"$tool" emd info Data/Meshes/Quad_2.emd | grep -q '1 textures: "paint_2.tga"' || fail "second material"

# Bad command lines: exit 2.
for args in "import" "import quad.obj" "import quad.obj --out" "import quad.obj --out d --scale -1" \
    "import quad.obj --out d --scale x" "import quad.obj --out d --up x" "import quad.obj --out d --max-bones 0" \
    "import quad.obj --out d --max-bones 65" "import quad.obj other.obj --out d" "import quad.obj --out d --colour 1"; do
    # shellcheck disable=SC2086
    "$tool" $args >/dev/null 2>"$tmp/err"
    rc=$?
    [ $rc -eq 2 ] || fail "'$args' exited $rc"
    # Bare, the usage; otherwise one line.
    [ "$args" = import ] || [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "'$args' said: $(cat "$tmp/err")"
done

# Unreadable models and refused names: one line, exit 1, nothing written.
printf 'solid nothing\nendsolid\n' >junk.gltf
# check_error MODEL MESSAGE [OPTIONS...]
check_error() {
    local model=$1 message=$2
    shift 2
    "$tool" import "$model" "$@" --out "$tmp/bad" >"$tmp/out" 2>"$tmp/err" && fail "$model $* accepted"
    rc=$?
    [ $rc -eq 1 ] || fail "$model $* exited $rc"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$model $* said: $(cat "$tmp/err")"
    grep -q "^velmor-tool: .*$message" "$tmp/err" || fail "$model $* said: $(cat "$tmp/err")"
    [ ! -e "$tmp/bad" ] || fail "$model $* wrote files"
}
check_error missing.gltf "cannot be read"
check_error junk.gltf "not a readable model"
# A file assimp aborts on: the reader's crash is the model's refusal.
printf '<COLLADA><library_geometries><geometry><mesh><triangles count="1"></triangles></mesh></geometry></library_geometries></COLLADA>' >fan.dae
check_error fan.dae "crashed the model reader"
check_error quad.obj "must be letters" --name ../up
[ ! -e "$tmp/up.emd" ] || fail "name climbed out of the folder"

[ -d "$samples" ] || { echo "shared glTF samples absent: skipped"; exit 0; }
out=$("$tool" import "$samples/RiggedFigure.gltf" --out "$tmp/Data") || fail "figure import exited $?"
grep -q '^meshes: 1 (370 vertices, 256 triangles, 1 materials)$' <<<"$out" || fail "figure summary: $out"
grep -q '^bones: 19, locators: 0$' <<<"$out" || fail "figure bones: $out"
grep -q '^  animation 1: 1.250 s (RiggedFigure_clip1.esa)$' <<<"$out" || fail "figure clip: $out"
"$tool" eap info Data/Meshes/RiggedFigure.eap | grep -q '^  0: \\Data\\Anims\\RiggedFigure_clip1.esa$' ||
    fail "graph clip"
"$tool" esa info Data/Anims/RiggedFigure_clip1.esa | grep -q '^length: 1250 ms$' || fail "clip length"
out=$("$tool" import "$samples/BoxAnimated.gltf" --out "$tmp/Data") || fail "box import exited $?"
grep -q '^clips: 2$' <<<"$out" || fail "box clips: $out"
check_error "$samples/RiggedFigure.gltf" "needs 19 bones, more than the skinning palette's 10" --max-bones 10
exit 0
