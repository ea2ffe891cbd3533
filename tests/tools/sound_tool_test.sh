#!/usr/bin/env bash
# velmor-tool sound: info on good and broken files, the sounds of a scene.
set -u
tool=$(realpath "$1")
corpus=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$tool" sound info "$corpus/tone.wav" "$corpus/tone.ogg" "$corpus/tone.mp3" "$corpus/tone.flac") ||
  fail "info exited $?"
grep -q 'tone.wav: WAV.*, 1 channel, 8000 Hz, 0.03 s' <<<"$out" || fail "wav line: $out"
grep -q 'tone.ogg: OGG.*, 1 channel, 8000 Hz, 0.10 s' <<<"$out" || fail "ogg line: $out"
grep -q 'tone.mp3: MPEG.*, 1 channel, 8000 Hz' <<<"$out" || fail "mp3 line: $out"
grep -q 'tone.flac: FLAC.*, 2 channels, 8000 Hz' <<<"$out" || fail "flac line: $out"

"$tool" sound info "$corpus/hostile-header.wav" >"$tmp/out" 2>"$tmp/err" && fail "broken file accepted"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line"
# A chunk that claims more than the file holds is named, not parsed.
"$tool" sound info "$corpus/list-chunk-past-end.wav" >"$tmp/out" 2>"$tmp/err" && fail "lying chunk accepted"
grep -q "'LIST' chunk at byte 12 claims" "$tmp/out" || fail "lying chunk: $(cat "$tmp/out")"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line"

mkdir -p "$tmp/Data/Sound"
cp "$corpus/tone.ogg" "$tmp/Data/Sound/Intro.ogg"
cat >"$tmp/scene.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Scene>
  <SceneObjects>
    <Node><Name val="M"></Name><Type val="Music"></Type>
      <Properties><Start val="Data\Sound\Intro.ogg"></Start><Loop val=""></Loop></Properties></Node>
    <Node><Name val="S"></Name><Type val="Sound"></Type>
      <Properties><SFX val="Data\Sound\gone.wav"></SFX></Properties></Node>
  </SceneObjects>
</Scene>
XML
out=$(cd "$tmp" && "$tool" sound scene scene.xml 2>"$tmp/err") && fail "missing scene sound accepted"
grep -q 'Data\\Sound\\Intro.ogg: OGG' <<<"$out" || fail "intro line: $out"
grep -q 'Data\\Sound\\gone.wav: missing' <<<"$out" || fail "missing line: $out"
grep -q '2 sound files named' <<<"$out" || fail "count: $out"
grep -q '1 sound files of scene.xml cannot be played' "$tmp/err" || fail "error line: $(cat "$tmp/err")"

"$tool" sound scene "$tmp/none.xml" 2>/dev/null && fail "missing scene accepted"
"$tool" sound frobnicate 2>/dev/null && fail "unknown command accepted"
"$tool" sound --help | grep -q usage || fail "help"
echo "sound tool: ok"
