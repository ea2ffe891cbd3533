#!/usr/bin/env bash
# velmor-tool export on a copy of the demo project: the program it writes
# carries the archive and the icon, the same bytes twice, a scene check of
# the archive's files passes, a missing file and each unsafe output folder or
# settings path give exit 1 with one line naming it, --unpacked fills Out.
set -u
tool=$1
demo=$2
saver=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Loading the scene draws through the GL driver, whose JIT keeps a few blocks to the end.
export ASAN_OPTIONS=detect_leaks=0
proj=$tmp/proj
mkdir -p "$proj/SaverData" "$proj/Data/Scenes"
cp -r "$demo/Data" "$proj/"
mv "$proj/Data/Scene.xml" "$proj/Data/Scenes/demo.xml"
settings=$proj/SaverData/demo.ini
{
  printf '[EXPORT]\nOutDirectory=../Export\nSaverFileName=demo-saver\n'
  printf 'Settings=../Data/cfg/settings.txt\nIcon=../Data/Bitmap/Icon.png\n'
  printf '[DIALOG]\nDialog_text=../Data/cfg/text.txt\n'
  for p in screen_settings Logo Preview; do printf '%s=../Data/Bitmap/%s.bmp\n' $p $p; done
  printf '[DIGITS]\n'
  for d in 0 1 2 3 4 5 6 7 8 9 A M P dot ddot; do printf 'digit_%s=../Data/Digits/digit_%s.JPG\n' $d $d; done
  printf '[LOADER]\nLoader=../Data/Notification/Loader.jpg\n'
  for c in ld lu rd ru; do printf 'Corner_%s=../Data/Notification/loader_%s.tga\n' $c $c; done
} >"$settings"

"$tool" export --help | grep -q 'usage: velmor-tool export SCENE --settings FILE' || fail "no usage"
"$tool" export "$proj/Data/Scenes/demo.xml" 2>/dev/null; [ $? -eq 2 ] || fail "no settings: not a usage error"

cd "$tmp"
# Without --saver: the saver the build made, found from the tool's own place.
"$tool" export proj/Data/Scenes/demo.xml --settings proj/SaverData/demo.ini >out.txt 2>err.txt ||
  fail "export exited $?: $(cat err.txt)"
program=$proj/Export/demo-saver
grep -q "^wrote $program (archive of [0-9]* files, [0-9]* bytes)" out.txt || fail "report: $(cat out.txt)"
grep -q "^wrote $proj/Export/settings.txt" out.txt || fail "settings beside: $(cat out.txt)"
[ -x "$program" ] || fail "no program"
[ "$(ls "$proj/Export" | sort | tr '\n' ' ')" = "demo-saver settings.txt " ] || fail "output: $(ls "$proj/Export")"
res=$("$tool" resources list "$program") || fail "resources list"
grep -Eq '^MEDIADATA +455 ' <<<"$res" || fail "no MEDIADATA 455: $res"
grep -Eq '^ICON +224 ' <<<"$res" || fail "no ICON 224: $res"
cp "$program" first
"$tool" export proj/Data/Scenes/demo.xml --settings proj/SaverData/demo.ini --saver "$saver" >/dev/null 2>&1 ||
  fail "second export"
cmp -s first "$program" || fail "two exports differ (or --saver names another saver)"

# It installs as the demo saver does, with its own icon for the desktop entry.
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share
mkdir -p "$HOME"
printf 'programs:\t\t\t\\\n\t\t\t\tmaze -root\t\t\t\t    \\n\\\n\n' >"$HOME/.xscreensaver"
"$tool" install-saver "$program" >/dev/null 2>err.txt || fail "install-saver: $(cat err.txt)"
grep -q "\"demo-saver\"  $program -root" "$HOME/.xscreensaver" || fail "not installed: $(cat "$HOME/.xscreensaver")"
desktop=$XDG_DATA_HOME/applications/screensavers/demo-saver.desktop
grep -qx "Exec=$program -root" "$desktop" || fail "desktop entry: $(cat "$desktop" 2>&1)"
icon=$XDG_DATA_HOME/icons/velmor/demo-saver.png
grep -qx "Icon=$icon" "$desktop" || fail "no icon in the desktop entry: $(cat "$desktop")"
cmp -s "$icon" "$proj/Data/Bitmap/Icon.png" || fail "the icon is not the settings file's"
"$tool" install-saver --uninstall "$program" >/dev/null || fail "uninstall"
[ -e "$icon" ] && fail "icon left behind"

# The archive's files are the scene's: a check of the extracted tree passes.
"$tool" rar extract "$program" ext >/dev/null || fail "extract"
"$tool" scene check ext/Data/scene.xml >check.txt 2>&1 || fail "scene check of the archive: $(tail -3 check.txt)"
list=$("$tool" rar list "$program")
grep -q 'Data\\Shaders\\Screen.vsh$' <<<"$list" || fail "shaders not under Data\\Shaders"
grep -q 'Data\\GUI\\' <<<"$list" && fail "editor textures shipped"
grep -q 'Data\\Notification\\loader_ld.tga$' <<<"$list" || fail "loading corner"

# A file the scene uses is missing: exit 1, named on its own line.
rm "$proj/Data/Sound/chime.wav"
"$tool" export proj/Data/Scenes/demo.xml --settings proj/SaverData/demo.ini --saver "$saver" >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "missing file: exit code"
grep -qx 'velmor-tool: missing: Data\\Sound\\chime.wav (used by the scene)' err.txt || fail "missing: $(cat err.txt)"
cp "$demo/Data/Sound/chime.wav" "$proj/Data/Sound/"

# Unsafe output folders and settings paths: refused before anything goes.
for out in "$proj" "$proj/Data" "$proj/Data/Meshes" "$tmp" /; do
  "$tool" export proj/Data/Scenes/demo.xml --settings proj/SaverData/demo.ini --saver "$saver" --out "$out" \
    >/dev/null 2>err.txt
  [ $? -eq 1 ] || fail "--out $out: not refused"
  [ "$(wc -l <err.txt)" -eq 1 ] && grep -q 'refused to empty the output folder' err.txt || fail "--out $out: $(cat err.txt)"
done
[ -f "$proj/Data/Meshes/figure.emd" ] || fail "the project lost files"
sed 's|^Icon=.*|Icon=../../../etc/passwd|' "$settings" >"$proj/SaverData/bad.ini"
"$tool" export proj/Data/Scenes/demo.xml --settings proj/SaverData/bad.ini --saver "$saver" >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "icon out of the project: not refused"
grep -q 'Icon "../../../etc/passwd" in .* leads out of the project' err.txt || fail "icon: $(cat err.txt)"
"$tool" export proj/Data/Scenes/demo.xml --settings /etc/hostname --saver "$saver" >/dev/null 2>err.txt
[ $? -eq 1 ] && grep -q 'is not inside the project' err.txt || fail "settings outside: $(cat err.txt)"

# ExportData: the scene's files under Out, nothing packed.
"$tool" export proj/Data/Scenes/demo.xml --unpacked >out.txt 2>err.txt || fail "unpacked: $(cat err.txt)"
[ -f "$proj/Out/Data/Scenes/demo.xml" ] || fail "no scene in Out"
[ -f "$proj/Out/Data/Meshes/figure.emd" ] || fail "no mesh in Out"
[ -e "$proj/Out/Data/GUI" ] && fail "editor files in Out"
echo "export tool: ok"
