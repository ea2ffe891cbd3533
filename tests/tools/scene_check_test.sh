#!/usr/bin/env bash
# velmor-tool scene check: a scene naming missing meshes, textures, clips,
# effects, sounds, light icons and what lighting modifiers load lists each
# once and fails; the same scene passes once they are there. Names resolve
# without regard to case or separator.
set -u
tool=$1
content=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$content" "$tmp/demo" >/dev/null || fail "content tool exited $?"
data=$tmp/demo/Data
mkdir -p "$data/Shaders"
touch "$data/Shaders/Single.fx" "$data/Shaders/Single_anim.fx"
mv "$data/Textures/rock.dds" "$tmp/rock.dds"
mv "$data/Anims/figure_wave.esa" "$tmp/wave.esa"
cat >"$data/check.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Scene>
  <SceneObjects>
    <Node><Name val="Bob"></Name><Type val="Model"></Type>
      <Properties><FileName val="FIGURE.EMD"></FileName><Path val="data\meshes\"></Path>
        <AnimGraphName val="figure.eap"></AnimGraphName><Techique val="single"></Techique></Properties>
      <GFX><Type val="DynamicLghting"></Type></GFX></Node>
    <Node><Name val="Rock"></Name><Type val="Model"></Type>
      <Properties><FileName val="rock_a.emd"></FileName><Techique val="Glass"></Techique></Properties></Node>
    <Node><Name val="Rock again"></Name><Type val="Model"></Type>
      <Properties><FileName val="rock_b.emd"></FileName></Properties></Node>
    <Node><Name val="Gone"></Name><Type val="Model"></Type>
      <Properties><FileName val="gone.emd"></FileName></Properties></Node>
    <Node><Name val="Music"></Name><Type val="Music"></Type>
      <Properties><Start val="Data\Sound\intro.ogg"></Start><Loop val=""></Loop></Properties></Node>
    <Node><Name val="Hush"></Name><Type val="Sound"></Type>
      <Properties><SFX val="Data\Sound\hush.wav"></SFX></Properties></Node>
    <Node><Name val="Stranger"></Name><Type val="Loader"></Type>
      <Properties><SFX val="Data\Sound\none.wav"></SFX></Properties></Node>
    <Node><Name val="Sun"></Name><Type val="DirectionLight"></Type><Properties></Properties></Node>
    <Node><Name val="Glow"></Name><Type val="PointLight"></Type><Properties></Properties>
      <GFX><Type val="PtL Flare"></Type><Properties><TexName val="spark.png"></TexName></Properties></GFX></Node>
  </SceneObjects>
</Scene>
XML
out=$("$tool" scene check "$data/check.xml" 2>"$tmp/err") && fail "missing files accepted"
expected='missing: Data\Anims\figure_wave.esa (clip of Data/Meshes/figure.eap)
missing: Data/Shaders/DynamicLighting.fx (DynamicLghting on Model "Bob")
missing: Data/Shaders/DynamicLighting_anim.fx (DynamicLghting on Model "Bob")
missing: Data\Textures\rock.dds (texture of Data/Meshes/rock_a.emd)
missing: Data/Shaders/Glass.fx (Model "Rock")
missing: Data/Meshes/gone.emd (Model "Gone")
missing: Data\Sound\hush.wav (Sound "Hush")
missing: Data/Textures/spark.png (PtL Flare on PointLight "Glow")'
[ "$out" = "$expected" ] || fail "check output: $out"
grep -q '^velmor-tool: 8 of 23 files named by .*check.xml are missing or unreadable$' "$tmp/err" ||
  fail "summary: $(cat "$tmp/err")"

mv "$tmp/rock.dds" "$data/Textures/rock.dds"
mv "$tmp/wave.esa" "$data/Anims/figure_wave.esa"
sed -i -e 's/Glass/Single/' -e 's/gone.emd/crate.emd/' -e 's/hush.wav/click.wav/' -e 's/spark.png/particle.jpg/' \
  "$data/check.xml"
touch "$data/Shaders/DynamicLighting.fx" "$data/Shaders/DynamicLighting_anim.fx"
# From another folder, with the root given.
out=$(cd "$tmp" && "$tool" scene check --root demo demo/Data/check.xml) || fail "complete scene refused: $out"
[ "$out" = "all 24 referenced files exist" ] || fail "complete scene: $out"

# scene info reads the scene's files from its Data root as check does,
# wherever it runs, and names a file it lacks once, not once per node.
out=$(cd / && "$tool" scene info "$data/Scene.xml" 2>"$tmp/err") || fail "info exited $?"
[ ! -s "$tmp/err" ] || fail "info on the complete demo warned: $(head -3 "$tmp/err")"
grep -q '^objects: ' <<<"$out" || fail "info output: $out"
mv "$data/Meshes/pillar.emd" "$tmp/pillar.emd"
(cd / && "$tool" scene info "$data/Scene.xml" >/dev/null 2>"$tmp/err") || fail "info with a missing mesh exited $?"
[ "$(grep -c 'pillar.emd' "$tmp/err")" -eq 1 ] || fail "missing mesh warnings: $(cat "$tmp/err")"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "other warnings: $(cat "$tmp/err")"
mv "$tmp/pillar.emd" "$data/Meshes/pillar.emd"

# A broken mesh is unreadable, not missing.
head -c 50 "$data/Meshes/crate.emd" >"$tmp/cut" && cp "$tmp/cut" "$data/Meshes/crate.emd"
out=$("$tool" scene check "$data/check.xml" 2>/dev/null) && fail "broken mesh accepted"
grep -q '^unreadable: Data/Meshes/crate.emd (Model "Gone")$' <<<"$out" || fail "broken mesh: $out"

# Sprite emitters name a texture of Data/Textures (particle.jpg when they
# name none); an animated list needs its frames. Model emitters name a node.
cat >"$data/emitters.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Scene>
  <SceneObjects>
    <Node><Name val="Default"></Name><Type val="ParticaleEmmiter"></Type><Properties></Properties></Node>
    <Node><Name val="Smoke"></Name><Type val="ParticaleBoxEmmiter"></Type>
      <Properties><TexName val="SMOKE.tga"></TexName></Properties></Node>
    <Node><Name val="Ash"></Name><Type val="ParticaleEmmiter"></Type>
      <Properties><TexName val="ash.jpg"></TexName></Properties></Node>
    <Node><Name val="Flicker"></Name><Type val="ParticaleEmmiter"></Type>
      <Properties><TexName val="flame.ifl"></TexName></Properties></Node>
    <Node><Name val="Plain"></Name><Type val="ParticaleEmmiter"></Type>
      <Properties><TexName val="none"></TexName></Properties></Node>
    <Node><Name val="Pebbles"></Name><Type val="ParticaleModelEmmiter"></Type>
      <Properties><ModelName val="Pebble"></ModelName></Properties></Node>
  </SceneObjects>
</Scene>
XML
rm "$data/Textures/flame3.tga"
out=$("$tool" scene check "$data/emitters.xml" 2>/dev/null) && fail "missing particle textures accepted"
expected='missing: Data/Textures/ash.jpg (ParticaleEmmiter "Ash")
missing: Data/Textures/flame3.tga (frame of Data/Textures/flame.ifl)'
[ "$out" = "$expected" ] || fail "emitter check output: $out"

# The water needs its effects and the normal-map generator's, its cube map
# and its foam list (Ocean) or plane texture (FlatOcean) with their frames.
cat >"$data/water.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Scene>
  <SceneObjects>
    <Node><Name val="Sea"></Name><Type val="Ocean"></Type><Properties></Properties></Node>
    <Node><Name val="Lake"></Name><Type val="FlatOcean"></Type>
      <Properties><cubeTexName val="lake.dds"></cubeTexName></Properties></Node>
    <Node><Name val="Spray"></Name><Type val="Ocean"></Type>
      <Properties><wtsplashTexName val="spray.ifl"></wtsplashTexName></Properties></Node>
  </SceneObjects>
</Scene>
XML
touch "$data/Shaders/Ocean.fx"
rm "$data/Textures/Water2/foam2.jpg"
out=$("$tool" scene check "$data/water.xml" 2>/dev/null) && fail "missing water files accepted"
expected='missing: Data/Shaders/normalmapgen.fx (Ocean "Sea")
missing: Data/Textures/Water2/foam2.jpg (frame of Data/Textures/Water2/water.ifl)
missing: Data/Shaders/FlatOcean.fx (FlatOcean "Lake")
missing: Data/Textures/lake.dds (FlatOcean "Lake")
missing: Data/Textures/spray.ifl (Ocean "Spray")'
[ "$out" = "$expected" ] || fail "water check output: $out"

"$tool" scene check "$tmp/none.xml" 2>"$tmp/err" && fail "missing scene accepted"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line"
echo "<Scene" >"$tmp/bad.xml"
"$tool" scene check "$tmp/bad.xml" 2>/dev/null && fail "broken scene accepted"
"$tool" scene check a b 2>/dev/null && fail "two files accepted"
"$tool" scene check --help | grep -q 'scene check' || fail "help"
echo "scene check: ok"
