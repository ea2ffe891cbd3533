#!/usr/bin/env bash
# The screensaver hosts carry none of the editors' code nor the GUI's: each
# program links only its own application.
set -u
fail() { echo "FAIL: $*"; exit 1; }
for saver in "$@"; do
  syms=$(nm -C "$saver") || fail "$saver: cannot list its symbols"
  for cls in C_App TSceneEditing GUI_Manager Base_Widget CAnimGraphEditor; do
    grep -q " ${cls}::" <<<"$syms" && fail "$(basename "$saver") links ${cls}"
  done
done
echo "savers: no editor code"
