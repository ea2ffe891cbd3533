#!/usr/bin/env bash
# velmor-tool gui check and render on the generated gallery and on broken files.
set -u
tool=$(realpath "$1")
content=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$content" "$tmp/out" >/dev/null || fail "content tool exited $?"
gallery="$tmp/out/Data/Editor/Gallery_GUI.txt"
out=$("$tool" gui check "$gallery") || fail "gallery check exited $?: $out"
grep -q '1 dialogs, 25 widgets, 0 faults' <<<"$out" || fail "gallery check: $out"

# Grammar faults with their lines, and an ID used twice.
printf 'Window W 0 0 100 100 "d" begin\nStatic A 0 0 1 1 0 0 0 "a"\nbogus\nStatic A 0 0 1 1 0 0 0 "b"\nSlider S x 0 1 1 ""\nend\n' \
  >"$tmp/bad.txt"
"$tool" gui check "$tmp/bad.txt" >"$tmp/out.txt" 2>"$tmp/err" && fail "broken file passed"
grep -q 'bad.txt:3: unexpected "bogus" skipped' "$tmp/out.txt" || fail "skipped token: $(cat "$tmp/out.txt")"
grep -q 'bad.txt:4: ID "A" used twice (first on line 2)' "$tmp/out.txt" || fail "duplicate: $(cat "$tmp/out.txt")"
grep -q 'bad.txt:5: expected a number for x' "$tmp/out.txt" || fail "number: $(cat "$tmp/out.txt")"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line"

# A byte-order mark before "Window" is no fault.
printf '\xef\xbb\xbfWindow W 0 0 100 100 "d" begin\nStatic A 0 0 1 1 0 0 0 "a"\nend\n' >"$tmp/bom.txt"
out=$("$tool" gui check "$tmp/bom.txt") || fail "file with a byte-order mark: $out"
grep -q '1 dialogs, 2 widgets, 0 faults' <<<"$out" || fail "byte-order mark: $out"

# A file too big to read says so, in one line, and fails.
head -c $((8 * 1024 * 1024 + 1)) /dev/zero | tr '\0' ' ' >"$tmp/huge.txt"
"$tool" gui check "$tmp/huge.txt" >/dev/null 2>"$tmp/err" && fail "oversized file passed"
grep -q 'huge.txt: is larger than 8388608 bytes' "$tmp/err" || fail "oversized: $(cat "$tmp/err")"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "oversized: error is not one line"

# Dialogs past the widget limit are not created: a fault, counted in full.
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "Window W%d 0 0 1 1 \"\" begin end\n", i }' >"$tmp/many.txt"
"$tool" gui check "$tmp/many.txt" >"$tmp/out.txt" 2>"$tmp/err" && fail "file that does not fully load passed"
grep -q 'many.txt: 30000 dialogs, 20000 widgets, 10000 not created, 10000 faults' "$tmp/out.txt" ||
  fail "not created: $(tail -2 "$tmp/out.txt")"
grep -q 'Window "W20000" not created: more than 20000 widgets' "$tmp/out.txt" || fail "first one not named"
grep -q '9000 more faults not listed' "$tmp/out.txt" || fail "listing cut silently: $(tail -2 "$tmp/out.txt")"

# Rendering draws through the GL driver, whose JIT keeps a few blocks to the end.
export ASAN_OPTIONS=detect_leaks=0
"$tool" gui render "$gallery" --dialog IDD_GALLERY --out "$tmp/g.png" >/dev/null || fail "render exited $?"
info=$("$tool" texture info "$tmp/g.png") || fail "no readable picture"
grep -q '1024 x 768' <<<"$info" || fail "picture size: $info"
"$tool" gui render "$gallery" --dialog IDD_GALLERY --out "$tmp/s.png" --size 320x240 >/dev/null || fail "small render"
grep -q '320 x 240' <<<"$("$tool" texture info "$tmp/s.png")" || fail "small picture size"
# The window is drawn: the picture is not all one colour (its bytes compress worse than a flat one).
[ "$(stat -c %s "$tmp/g.png")" -gt 20000 ] || fail "picture looks empty"
"$tool" gui render "$gallery" --dialog NOPE --out "$tmp/n.png" >/dev/null 2>&1 && fail "missing dialog accepted"
"$tool" gui render "$gallery" --dialog IDD_GALLERY --out "$tmp/n.png" --size 3x3 2>/dev/null
[ $? -eq 2 ] || fail "bad size not refused with 2"
"$tool" gui render "$tmp/nothing.txt" --dialog W --out "$tmp/n.png" >/dev/null 2>&1 && fail "missing file accepted"
"$tool" gui --help | grep -q 'gui check FILE' || fail "help"
echo OK
