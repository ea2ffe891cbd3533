#!/usr/bin/env bash
# velmor-tool new-project: a project folder with a starter scene that reads
# back and names only files the project holds (or the editor's own, which
# come from beside the programs), holds the pictures, settings and texts
# the saver shows itself where its settings file finds them, so its starter
# scene exports as written into a program that runs, the editor's batch
# export gives the same program and names each missing file; an existing
# project is never written over.
set -u
tool=$(realpath "$1")
editor=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$tmp" || fail "no scratch folder"

out=$("$tool" new-project proj) || fail "new-project exited $?"
grep -q 'new project in proj' <<<"$out" || fail "summary: $out"
for f in Data/Scenes/starter.xml SaverData/saver.ini README.txt Data/Textures/SkyBox/starter_up.png; do
  [ -s "proj/$f" ] || fail "missing $f"
done
grep -q 'velmor-editor --data proj' proj/README.txt || fail "README does not say how to open it"
grep -q '^\[EXPORT\]' proj/SaverData/saver.ini || fail "no export section"
for t in Terrain AmbientLight DirectionLight SkyBox CameraTrack SaverController; do
  grep -q "<Type val=\"$t\"" proj/Data/Scenes/starter.xml || fail "no $t in the starter scene"
done
missing=$("$tool" scene check --root proj proj/Data/Scenes/starter.xml 2>&1 | grep '^missing:' | grep -v 'Data/Editor/\|Data/Shaders/')
[ -z "$missing" ] || fail "the starter scene names files the project lacks: $missing"

# The export of the starter scene with the project's settings file ships
# every file (exit 0, nothing missing) and the program it writes plays.
export ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen
for f in Digits/digit_0.jpg Digits/digit_ddot.jpg Notification/Loader.jpg Notification/4loader_ru.tga \
  Bitmap/Logo.bmp Bitmap/icon.png cfg/settings.txt cfg/Text.txt; do
  [ -s "proj/SaverData/$f" ] || fail "the saver's own file SaverData/$f is missing"
done
"$tool" export proj/Data/Scenes/starter.xml --settings proj/SaverData/saver.ini >out.txt 2>err.txt ||
  fail "export of the new project exited $?: $(cat err.txt)"
[ -s err.txt ] && fail "export complained: $(cat err.txt)"
program=$tmp/proj/SaverData/OUT/Saver.scr
grep -q "^wrote $program (archive of" out.txt || fail "export report: $(cat out.txt)"
list=$("$tool" rar list "$program") || fail "no archive in $program"
for e in 'Data\scene.xml' 'Data\Digits\digit_P.jpg' 'Data\Notification\loader_ld.tga' 'Data\Bitmap\Preview.bmp' \
  'Data\cfg\Text.txt' 'Data\Textures\SkyBox\starter_up.png'; do
  grep -qF "$e" <<<"$list" || fail "$e not in the archive: $list"
done
"$program" --capture film --seconds 1 --size 160x120 >/dev/null 2>err.txt || fail "the exported saver exited $?: $(cat err.txt)"
[ -s film/frame00000.png ] || fail "the exported saver wrote no frames: $(ls film 2>&1)"

# The editor's batch export of the same project: the same program bytes,
# no input, exit 0; a missing file: exit 1, one line naming it.
cp "$program" tool-saver
(cd proj && timeout 120 "$editor" /starter.xml /saver.ini >../out.txt 2>../err.txt) ||
  fail "batch export exited $?: $(cat err.txt)"
grep -qx "wrote $program" out.txt || fail "batch report: $(cat out.txt)"
cmp -s tool-saver "$program" || fail "the batch export and velmor-tool export differ"
mv proj/SaverData/Digits/digit_7.jpg digit_7.jpg
(cd proj && timeout 120 "$editor" -starter.xml -saver.ini >/dev/null 2>../err.txt)
[ $? -eq 1 ] || fail "batch export with a missing file: exit code"
[ "$(grep -c 'missing:' err.txt)" -eq 1 ] || fail "missing lines: $(cat err.txt)"
grep -q '^velmor-editor: missing: Data\\Digits\\digit_7.jpg (DIGITS digit_7 in ' err.txt || fail "missing: $(cat err.txt)"
mv digit_7.jpg proj/SaverData/Digits/
(cd proj && "$editor" /starter.xml >/dev/null 2>err.txt) && fail "a scene without a settings file exported"
unset ASAN_OPTIONS SDL_VIDEODRIVER

# Never over an existing project or a file, one line each; no folder: usage.
before=$(md5sum proj/Data/Scenes/starter.xml)
"$tool" new-project proj >/dev/null 2>"$tmp/err" && fail "written over an existing project"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line: $(cat "$tmp/err")"
[ "$(md5sum proj/Data/Scenes/starter.xml)" = "$before" ] || fail "the existing scene changed"
touch plain
"$tool" new-project plain >/dev/null 2>&1 && fail "a file taken for a folder"
"$tool" new-project >/dev/null 2>&1
[ $? -eq 2 ] || fail "no folder: not a usage error"
mkdir empty
"$tool" new-project empty >/dev/null || fail "an empty folder is refused"
echo "new-project: ok"
