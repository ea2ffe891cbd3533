#!/usr/bin/env bash
# scripts/monkey.sh editor|animeditor MINUTES: seeded random use of the scene
# editor (or the animation-graph editor) in the AddressSanitizer build for
# MINUTES (default 20): one seed after the other, 3000 steps each, of clicks
# on shown widgets, editing keys, picks, drags, wheel, file answers and (in
# the scene editor) undo and redo; now and then and at the end every step is
# undone and redone, which must give the same scene file
# (tests/editor/EditorMonkeyTest.cpp, tests/animeditor/AnimEditorMonkeyTest.cpp). Stops
# at the first seed that fails, crashes, hangs or draws a sanitizer report,
# naming the seed so the run can be repeated (VELMOR_MONKEY_SEED=N).
set -uo pipefail
cd "$(dirname "$0")/.."
what=${1:-}
minutes=${2:-20}
case "$what" in
  editor) program=test_editor ;;
  animeditor) program=test_animeditor ;;
  *) program= ;;
esac
if [ -z "$program" ] || ! [[ "$minutes" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/monkey.sh editor|animeditor [MINUTES]" >&2
  exit 2
fi
BUILD=${VELMOR_BUILD_DIR:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_SANITIZE=ON >/dev/null || exit 1
ninja -C "$BUILD" -j4 "$program" >/dev/null || exit 1
end=$(( $(date +%s) + minutes * 60 ))
seed=${VELMOR_MONKEY_FIRST_SEED:-1}
runs=0
while [ "$(date +%s)" -lt "$end" ]; do
  log=$(mktemp)
  VELMOR_MONKEY_SEED=$seed VELMOR_MONKEY_STEPS=${VELMOR_MONKEY_STEPS:-3000} SDL_VIDEODRIVER=offscreen \
    ALSOFT_DRIVERS=null LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    timeout 600 "$BUILD/tests/$program" --gtest_filter='*SeededRandomUse*' >"$log" 2>&1
  rc=$?
  if [ $rc -ne 0 ] || grep -q 'ERROR: \(Address\|Leak\)Sanitizer\|runtime error' "$log"; then
    echo "monkey: seed $seed failed (exit $rc); its output:"
    cat "$log"
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  runs=$((runs + 1))
  seed=$((seed + 1))
done
echo "monkey: $runs seeds, no crash, hang or sanitizer report"
