#!/usr/bin/env bash
# velmor-tool new-project: a project folder with a starter scene that reads
# back and names only files the project holds (or the editor's own, which
# come from beside the programs); an existing project is never written over.
set -u
tool=$(realpath "$1")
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
