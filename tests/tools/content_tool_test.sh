#!/usr/bin/env bash
# velmor-content: the demo tree is complete and the same bytes every time,
# the model tools read every model, clip and graph in it, and its scene
# names no missing file.
set -u
tool=$1
velmor_tool=$2
shaders=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" "$tmp/a" >/dev/null || fail "first run exited $?"
"$tool" "$tmp/b" >/dev/null || fail "second run exited $?"
diff -r "$tmp/a" "$tmp/b" >/dev/null || fail "two runs differ: $(diff -rq "$tmp/a" "$tmp/b" | head -3)"

for f in Digits/digit_0.JPG Digits/digit_ddot.JPG Digits/digit_P.JPG Notification/Loader.jpg \
         Notification/loader_rd.tga Bitmap/Preview.bmp Bitmap/Logo.bmp Bitmap/screen_settings.bmp Bitmap/Icon.png \
         cfg/settings.txt cfg/text.txt GUI/Font.tga GUI/FontWidth.ini Sound/loop.ogg Sound/chime.wav \
         Textures/flame.ifl Editor/Meshes/speaker.EMD Editor/Meshes/camera.EMD Editor/Meshes/Sphere.EMD Scene.xml \
         Editor/Meshes/fonar.EMD Editor/Meshes/arrow.EMD Editor/Meshes/Lamp.EMD Textures/particle.jpg \
         Meshes/figure.emd Meshes/figure.eap Anims/figure_walk.esa Meshes/crate.emd Meshes/lamp_post.emd \
         Textures/sky.dds Textures/fire.jpg Textures/spark.jpg Textures/smoke.tga Textures/leaf.tga \
         Textures/SkyBox/sky_front.tga Textures/SkyBox/sky_down.tga Textures/Sun/corona.tga \
         Textures/Sun/coronacircle.tga Textures/Sun/coronaringa.tga Textures/glow.png \
         Textures/Terra/Black.bmp Textures/Terra/grass.jpg Textures/Terra/rock.jpg Textures/Terra/dirt.jpg \
         Textures/Terra/sand.jpg Textures/Decals/path.tga Textures/Grass/blades.tga Editor/Brushes.txt; do
  [ -s "$tmp/a/Data/$f" ] || fail "missing $f"
done
[ "$(grep -c '=' "$tmp/a/Data/GUI/FontWidth.ini")" -eq 128 ] || fail "font widths"

cd "$tmp/a/Data"
for f in Meshes/*.emd Editor/Meshes/*.EMD; do
  "$velmor_tool" emd info "$f" >/dev/null || fail "emd info $f"
done
for f in Anims/*.esa; do "$velmor_tool" esa info "$f" >/dev/null || fail "esa info $f"; done
for f in Meshes/*.eap; do "$velmor_tool" eap info "$f" >/dev/null || fail "eap info $f"; done
[ "$(ls Meshes/*.emd | wc -l)" -ge 6 ] && [ "$(ls Anims/*.esa | wc -l)" -ge 3 ] || fail "models or clips missing"
out=$("$velmor_tool" emd info Meshes/crate.emd)
grep -q '^materials: 2$' <<<"$out" || fail "crate materials: $out"
out=$("$velmor_tool" texture info Textures/rock.dds Textures/sky.dds)
grep -q 'rock.dds: DXT1, 256 x 256, 9 mip levels, texture' <<<"$out" || fail "rock texture: $out"
grep -q 'sky.dds: DXT1, .*cube map' <<<"$out" || fail "sky texture: $out"
# Every texture can have a full mip chain: both sides powers of two.
while read -r name w x h rest; do
  (( w > 0 && (w & (w - 1)) == 0 && h > 0 && (h & (h - 1)) == 0 )) || fail "texture size $name $w x $h"
done < <("$velmor_tool" texture info $(find Textures -type f ! -name '*.ifl' | sort) | sed 's/:[^,]*,/ /; s/,.*//')
# The scene is lit by its own lights: an ambient and a direction light, lit
# models, and point lights with flares; a sky box and a sun, billboards and
# a fade; a terrain with its shadow, decals and grass.
for type in AmbientLight DirectionLight PointLight DynamicLghting 'PtL Flare' SkyBox Sun BillBoards Fade \
            Terrain GlobalShadow Decals Grass; do
  grep -q "<Type val=\"$type\">" Scene.xml || fail "demo scene has no $type"
done
cd - >/dev/null

# The demo scene, with the shaders the build copies beside it. Until the
# model effects exist, they are the only files it may miss.
mkdir -p "$tmp/a/Data/Shaders"
cp "$shaders"/* "$tmp/a/Data/Shaders/"
out=$("$velmor_tool" scene check "$tmp/a/Data/Scene.xml" 2>&1)
rc=$?
if [ -f "$shaders/Single.fx" ] && [ -f "$shaders/Single_anim.fx" ]; then
  [ $rc -eq 0 ] || fail "demo scene check: $out"
  grep -q '^all [0-9]* referenced files exist$' <<<"$out" || fail "demo scene summary: $out"
else
  others=$(grep '^missing\|^unreadable' <<<"$out" | grep -v 'Data/Shaders/Single\(_anim\)\?\.fx')
  [ -z "$others" ] || fail "demo scene names missing files: $others"
fi

"$tool" 2>/dev/null && fail "no folder accepted"
"$tool" /proc/no-such-place >/dev/null 2>&1 && fail "unwritable folder accepted"
echo "content tool: ok"
