#!/usr/bin/env bash
# velmor-tool emd/esa/eap info on the sample files of the fuzz corpora, and
# the error paths: one line on standard error and exit code 1.
set -u
tool=$1
corpus=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$tool" emd info "$corpus/emd/skinned306.emd") || fail "emd info exited $?"
grep -q '^version: 0x306$' <<<"$out" || fail "emd version: $out"
grep -q '^bones: 3$' <<<"$out" || fail "emd bones: $out"
grep -q '^  hand (bone 2)$' <<<"$out" || fail "emd attachment: $out"
grep -q '^  strip: 6 source vertices, 6 vertices, 4 triangles in 1 groups$' <<<"$out" || fail "emd object: $out"
grep -q '^box (-0.5, 0, 0) - (0.5, 2, 0)$' <<<"$out" || fail "emd box: $out"
"$tool" emd info "$corpus/emd/skinned300.emd" | grep -q '^version: 0x300$' || fail "emd 0x300"

out=$("$tool" esa info "$corpus/esa/walk.esa") || fail "esa info exited $?"
grep -q '^length: 300 ms$' <<<"$out" || fail "esa length: $out"
grep -q '^  2: bone2 (parent 1): 4 position keys, 4 rotation keys$' <<<"$out" || fail "esa track: $out"

out=$("$tool" eap info "$corpus/eap/graph.eap") || fail "eap info exited $?"
grep -q '^start node: Idle$' <<<"$out" || fail "eap start: $out"
grep -q '^  Choose: clip 0, logic, random link, default link 0, 2 links$' <<<"$out" || fail "eap node: $out"
grep -q '^    -> Walk on "walk", blend 0.300 s$' <<<"$out" || fail "eap link: $out"
grep -q '^  1: \\Data\\Anims\\walk.esa$' <<<"$out" || fail "eap clip: $out"

# Bad files: one clear line, exit 1.
check_error() {
  "$@" >/dev/null 2>"$tmp/err"
  rc=$?
  [ $rc -eq 1 ] || fail "$* exited $rc"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$*: error is not one line: $(cat "$tmp/err")"
}
check_error "$tool" emd info "$corpus/esa/walk.esa"
check_error "$tool" esa info "$corpus/esa/cut.esa"
check_error "$tool" eap info "$corpus/eap/deep.eap"
check_error "$tool" emd info "$tmp/missing.emd"
head -c 100 "$corpus/emd/box.emd" >"$tmp/cut.emd"
check_error "$tool" emd info "$tmp/cut.emd"
grep -q 'cut short' "$tmp/err" || fail "truncated EMD reason: $(cat "$tmp/err")"
# Counts the file cannot back with memory, and elements nested far past what
# the reader allows behind '/>' in text.
check_error "$tool" emd info "$corpus/emd/materials-over-budget.emd"
grep -q 'materials need more memory' "$tmp/err" || fail "materials reason: $(cat "$tmp/err")"
check_error "$tool" emd info "$corpus/emd/bones-over-budget.emd"
check_error "$tool" esa info "$corpus/esa/tracks-over-budget.esa"
grep -q 'more memory than the file can describe' "$tmp/err" || fail "tracks reason: $(cat "$tmp/err")"
for f in "$corpus"/eap/nest-*.eap; do
  check_error "$tool" eap info "$f"
  grep -q 'nest too deeply' "$tmp/err" || fail "$f: $(cat "$tmp/err")"
done
"$tool" emd frobnicate 2>/dev/null && fail "unknown command accepted"
"$tool" esa --help | grep -q usage || fail "help"
echo "model tools: ok"
