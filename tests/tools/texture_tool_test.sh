#!/usr/bin/env bash
# velmor-tool texture info and shaders check: good and broken files.
set -u
tool=$(realpath "$1")
corpus=$2
shaders=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$tool" texture info "$corpus/dxt1.dds" "$corpus/red.png") || fail "info exited $?"
grep -q 'dxt1.dds: DXT1, .* mip level.*, texture' <<<"$out" || fail "dds line: $out"
grep -q 'red.png: A8R8G8B8, .*1 mip level, texture' <<<"$out" || fail "png line: $out"
head -c 60 "$corpus/dxt1.dds" >"$tmp/cut.dds"
"$tool" texture info "$tmp/cut.dds" >"$tmp/out" 2>"$tmp/err" && fail "cut file accepted"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line"
for f in "$corpus"/oversized-header.*; do
  "$tool" texture info "$f" >"$tmp/out" 2>"$tmp/err" && fail "$f: oversized image accepted"
  grep -q 'image larger than the decoder allows' "$tmp/out" || fail "$f: $(cat "$tmp/out")"
done

out=$("$tool" shaders check "$shaders") || fail "the engine's own shaders do not compile: $out"
grep -q 'shader files compiled' <<<"$out" || fail "summary: $out"
cp "$shaders"/*.vsh "$tmp/"
printf 'void main() { fragColor = nothing_here; }\n' >"$tmp/Broken.psh"
printf 'technique T { pass P { vertex Gone; } }\n' >"$tmp/Broken.fx"
out=$("$tool" shaders check "$tmp" 2>"$tmp/err") && fail "broken shaders accepted"
grep -q 'Broken.psh: failed' <<<"$out" || fail "psh line: $out"
grep -q 'nothing_here' <<<"$out" || fail "compiler message: $out"
grep -q 'Broken.fx: failed' <<<"$out" || fail "fx line: $out"
grep -q '2 shader files did not compile' "$tmp/err" || fail "error line: $(cat "$tmp/err")"
"$tool" shaders check "$tmp/none" 2>/dev/null && fail "missing folder accepted"
"$tool" texture frobnicate 2>/dev/null && fail "unknown command accepted"
exit 0
