#!/usr/bin/env bash
# velmor-tool install-saver on a temporary HOME holding a ~/.xscreensaver as
# XScreenSaver writes it: the entry is added once, replaced, removed again,
# and nothing else in the file changes; the desktop entry comes and goes.
set -u
tool=$1
saver=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share VELMOR_XSCREENSAVER_CONFIG=$tmp/config
mkdir -p "$HOME"
T=$'\t'
cat >"$tmp/original" <<EOF
# XScreenSaver Preferences File
# Written by xscreensaver-settings 6.06 for tester on Tue Mar  5 10:00:00 2024.
# https://www.jwz.org/xscreensaver/

timeout:${T}0:10:00
cycle:${T}${T}0:10:00
lock:${T}${T}False
mode:${T}${T}random
selected:${T}-1
textProgram:${T}fortune

programs:${T}${T}${T}${T}${T}${T}${T}${T}      \\
${T}${T}${T}${T}maze -root${T}${T}${T}${T}    \\n\\
- GL: ${T}${T}${T}${T}superquadrics -root${T}${T}${T}    \\n\\
${T}${T}${T}${T}attraction -root${T}${T}${T}    \\n\\
  GL: ${T}${T}${T}${T}gears -root${T}${T}${T}${T}    \\n\\
- default-n:${T}${T}${T}atlantis -root${T}${T}${T}${T}    \\n\\
${T}${T}${T}${T}xanalogtv -root${T}${T}${T}${T}    \\n\\


pointerPollTime:    0:00:05
pointerHysteresis:  10
overlayStderr:${T}True
EOF
cp "$tmp/original" "$HOME/.xscreensaver"
chmod 600 "$HOME/.xscreensaver"
desktop=$XDG_DATA_HOME/applications/screensavers/$(basename "$saver").desktop

"$tool" install-saver "$saver" >"$tmp/out" 2>"$tmp/err" || fail "install exited $?: $(cat "$tmp/err")"
[ ! -s "$tmp/err" ] || fail "install warned: $(cat "$tmp/err")"
cmp -s "$HOME/.xscreensaver.bak" "$tmp/original" || fail "backup differs from the old file"
[ "$(stat -c %a "$HOME/.xscreensaver")" = 600 ] || fail "permissions not kept"
added=$(diff "$tmp/original" "$HOME/.xscreensaver" | grep '^[<>]')
[ "$(wc -l <<<"$added")" -eq 1 ] || fail "more than one line changed: $added"
grep -qF "> ${T:0:0}  GL:${T}${T}\"$(basename "$saver")\"  $saver -root" <<<"$added" || fail "entry: $added"
[[ $added == *'\n\' ]] || fail "entry does not continue the list: $added"
# The run's settings come from the saver's dialog unless the user adds options.
[[ $added =~ -root[[:space:]]*\\n\\$ ]] || fail "options written after -root: $added"
# The entry sits inside the programs list, before its end.
awk '/^programs:/{p=1} p&&/velmor/{print "in"; exit} p&&!/\\$/{exit}' "$HOME/.xscreensaver" | grep -q in ||
  fail "entry outside the list"
grep -qx "Exec=$saver -root" "$desktop" || fail "desktop entry: $(cat "$desktop" 2>&1)"
grep -qx 'Categories=Screensaver;' "$desktop" || fail "desktop category"

# Again: still one entry. An entry written by hand for the same program is replaced.
cp "$HOME/.xscreensaver" "$tmp/installed"
"$tool" install-saver "$saver" >/dev/null || fail "second install exited $?"
cmp -s "$HOME/.xscreensaver" "$tmp/installed" || fail "second install changed the file"
sed -i "s|^\(${T}${T}${T}${T}attraction -root\)|-${T}\"Old name\"  $saver -root -fast   \\\\n\\\\\n\1|" "$HOME/.xscreensaver"
[ "$(grep -c "$saver" "$HOME/.xscreensaver")" -eq 2 ] || fail "hand-made entry not in place"
"$tool" install-saver "$saver" >/dev/null || fail "third install exited $?"
cmp -s "$HOME/.xscreensaver" "$tmp/installed" || fail "the hand-made entry was not replaced: $(diff "$tmp/installed" "$HOME/.xscreensaver")"

"$tool" install-saver "$saver" --uninstall >/dev/null || fail "uninstall exited $?"
cmp -s "$HOME/.xscreensaver" "$tmp/original" || fail "uninstall left: $(diff "$tmp/original" "$HOME/.xscreensaver")"
[ ! -e "$desktop" ] || fail "desktop entry left"
"$tool" install-saver "$saver" --uninstall >"$tmp/out" || fail "second uninstall exited $?"
grep -q 'has no entry' "$tmp/out" || fail "second uninstall: $(cat "$tmp/out")"

# An entry that ends the list: taken out, the list still ends there.
printf 'a: 1\nprograms:\t\\\n\t\tmaze -root\t\\n\\\n\t\t%s -root\t\\n\nb: 2\n' "$saver" >"$HOME/.xscreensaver"
"$tool" install-saver "$saver" --uninstall >/dev/null || fail "uninstall of a last entry exited $?"
[ "$(printf 'a: 1\nprograms:\t\\\n\t\tmaze -root\t\\n\\\n\nb: 2\n')" = "$(cat "$HOME/.xscreensaver")" ] ||
  fail "last entry: $(cat -A "$HOME/.xscreensaver")"

# A linked file stays a link.
cp "$tmp/original" "$tmp/kept-elsewhere"
ln -sf "$tmp/kept-elsewhere" "$HOME/.xscreensaver"
"$tool" install-saver "$saver" >/dev/null || fail "install through a link exited $?"
[ -L "$HOME/.xscreensaver" ] || fail "the link was replaced"
grep -q "$saver" "$tmp/kept-elsewhere" || fail "the linked file was not edited"

# What cannot be done is said in one line, and the file stays.
cp "$tmp/original" "$HOME/.xscreensaver.plain" && rm "$HOME/.xscreensaver" && mv "$HOME/.xscreensaver.plain" "$HOME/.xscreensaver"
mkdir -p "$tmp/odd dir" && cp "$saver" "$tmp/odd dir/saver"
"$tool" install-saver "$tmp/odd dir/saver" 2>"$tmp/err" && fail "a path with a blank accepted"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "error is not one line: $(cat "$tmp/err")"
cmp -s "$HOME/.xscreensaver" "$tmp/original" || fail "refused install changed the file"
"$tool" install-saver "$tmp/none" 2>/dev/null && fail "a missing program accepted"
grep -v '^programs:\|\\$' "$tmp/original" >"$HOME/.xscreensaver"
"$tool" install-saver "$saver" 2>"$tmp/err" && fail "a file without programs list accepted"
grep -q 'no programs list' "$tmp/err" || fail "no list: $(cat "$tmp/err")"

# XScreenSaver writes a long entry over two lines, the options on the second.
# Installing again replaces the whole entry, and uninstalling removes it whole.
cp "$tmp/original" "$HOME/.xscreensaver"
sed -i "s|^\(${T}${T}${T}${T}attraction -root\)|${T}${T}${T}${T}\"$(basename "$saver")\" $saver \\\\\n${T}${T}${T}${T}  --root --fps${T}${T}    \\\\n\\\\\n\1|" "$HOME/.xscreensaver"
[ "$(grep -c -- '--root --fps' "$HOME/.xscreensaver")" -eq 1 ] || fail "two-line entry not in place: $(cat "$HOME/.xscreensaver")"
"$tool" install-saver "$saver" >/dev/null || fail "install over a two-line entry exited $?"
cmp -s "$HOME/.xscreensaver" "$tmp/installed" || fail "two-line entry not replaced whole: $(diff "$tmp/installed" "$HOME/.xscreensaver")"
sed -i "s|^  GL:.*$(basename "$saver").*|${T}${T}${T}${T}\"$(basename "$saver")\" $saver \\\\\n${T}${T}${T}${T}  --root${T}${T}    \\\\n\\\\|" "$HOME/.xscreensaver"
"$tool" install-saver "$saver" --uninstall >/dev/null || fail "uninstall of a two-line entry exited $?"
cmp -s "$HOME/.xscreensaver" "$tmp/original" || fail "two-line entry not removed whole: $(diff "$tmp/original" "$HOME/.xscreensaver")"

# No ~/.xscreensaver yet: one is written with XScreenSaver's default programs
# (its app-defaults file, found through XAPPLRESDIR first) and ours.
rm "$HOME/.xscreensaver"
mkdir -p "$tmp/app-defaults"
printf '*timeout:\t0:10:00\n*programs:\t\t\t\t\\\n  "Qix (solid)" \tqix -root -solid\t\t\t\\n\\\n\t\t\t\tmaze -root\t\t\t\t\\n\n*foo:\tbar\n' >"$tmp/app-defaults/XScreenSaver"
XAPPLRESDIR=$tmp/app-defaults "$tool" install-saver "$saver" >"$tmp/out" 2>"$tmp/err" || fail "install without a file exited $?: $(cat "$tmp/err")"
[ ! -s "$tmp/err" ] || fail "install without a file warned: $(cat "$tmp/err")"
grep -q '^programs:' "$HOME/.xscreensaver" || fail "no programs list written: $(cat "$HOME/.xscreensaver")"
grep -q 'qix -root -solid' "$HOME/.xscreensaver" || fail "default programs not kept: $(cat "$HOME/.xscreensaver")"
grep -q 'maze -root' "$HOME/.xscreensaver" || fail "last default program not kept"
grep -qF "\"$(basename "$saver")\"  $saver -root" "$HOME/.xscreensaver" || fail "our entry not written"
grep -q 'foo\|timeout' "$HOME/.xscreensaver" && fail "other defaults copied"
awk '/^programs:/{p=1} p&&/velmor|qix|maze/{n++} p&&!/\\$/{exit} END{exit n!=3}' "$HOME/.xscreensaver" ||
  fail "the entries are not one list: $(cat -A "$HOME/.xscreensaver")"
"$tool" install-saver "$saver" --uninstall >/dev/null || fail "uninstall from the written file exited $?"
grep -q "$saver" "$HOME/.xscreensaver" && fail "entry left in the written file"
grep -q 'maze -root' "$HOME/.xscreensaver" || fail "uninstall lost the defaults"
rm "$HOME/.xscreensaver"
"$tool" install-saver "$saver" --uninstall >"$tmp/out" || fail "uninstall without a file exited $?"
[ ! -e "$HOME/.xscreensaver" ] || fail "uninstall without a file wrote one"
"$tool" install-saver 2>/dev/null; [ $? -eq 2 ] || fail "no saver: not a usage error"
# Where XScreenSaver's hack descriptions may be written, the saver's options
# are described there for its Settings... page, and taken out again.
mkdir -p "$tmp/config"
"$tool" install-saver "$saver" >/dev/null || fail "install with a description folder exited $?"
xml=$tmp/config/$(basename "$saver").xml
grep -q "<screensaver name=\"$(basename "$saver")\"" "$xml" || fail "no description: $(cat "$xml" 2>&1)"
for option in '--volume %' '--no-music' '--no-effects' '--clock 24' '--fps' '<command arg="--root"/>'; do
  grep -qF -- "$option" "$xml" || fail "description lacks $option"
done
"$tool" install-saver "$saver" --uninstall >/dev/null || fail "uninstall with a description exited $?"
[ ! -e "$xml" ] || fail "description left"
echo "install-saver: ok"
