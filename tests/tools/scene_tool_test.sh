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

"$tool" scene resave "$sample" "$tmp/out.xml" || fail "resave exited $?"
grep -q '<alpha val="-23.500000">' "$tmp/out.xml" || fail "resaved camera"
grep -q '<path val="Rocks">' "$tmp/out.xml" || fail "resaved folder"

"$tool" scene info "$tmp/missing.xml" 2>"$tmp/err" && fail "missing file accepted"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line"
"$tool" scene resave "$sample" "$tmp/no/such/dir/out.xml" 2>/dev/null && fail "unwritable output accepted"
"$tool" scene frobnicate 2>/dev/null && fail "unknown command accepted"
"$tool" scene info --help | grep -q usage || fail "help"
echo "scene tool: ok"
