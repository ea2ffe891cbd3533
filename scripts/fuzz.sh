#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan, warnings as errors)
# into build/fuzz and runs one of them from its corpus.
#
#   scripts/fuzz.sh NAME [SECONDS [LIBFUZZER-FLAGS...]]   fuzz NAME (60 s unless told; 0: until stopped)
#   scripts/fuzz.sh --build-only                          build every target, run none
#   scripts/fuzz.sh --merge NAME                          add what build/fuzz/corpus/NAME
#                                                         covers anew to fuzz/corpus/NAME
#   scripts/fuzz.sh --list                                the targets and their limits
#
# New inputs go to build/fuzz/corpus/NAME, findings to build/fuzz/findings/NAME/.
# A finding is replayed with `build/fuzz/fuzz/fuzz_NAME FILE`; once fixed, the
# minimised input (-minimize_crash=1) belongs in fuzz/corpus/NAME, which the
# test suite replays. Memory is held to 512 MB (more for the model importer;
# FUZZ_RSS_MB changes it), so an allocation out of proportion to the input is
# a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/fuzz

# Per target: the largest input (bytes), the time one input may take
# (seconds, under the sanitizers) and the memory it may hold (MB; 512
# unless told). Text formats have a dictionary of their
# tokens in fuzz/dict/NAME.dict, picked up by name (the XML nesting scan
# shares the scene's).
dict_of() {
    case "$1" in
        xml_nesting) echo fuzz/dict/scene.dict ;;
        anim_project) echo fuzz/dict/eap.dict ;;
        *) echo "fuzz/dict/$1.dict" ;;
    esac
}

limits() {
    case "$1" in
        ifl | profile | saver_config | input_script | brushes | settings_profile) echo "4096 5" ;;
        resource_bundle) echo "16384 5" ;;
        video_ini) echo "2048 5" ;;
        effect) echo "16384 5" ;;
        gui_description | gui_skin) echo "16384 5" ;;
        eap | anim_project) echo "16384 10" ;;
        scene | xml_nesting) echo "32768 10" ;;
        sound) echo "32768 10" ;;
        image | height_image | emd | esa) echo "65536 10" ;;
        # Models go through assimp, which is not instrumented, slower, and
        # holds well over 512 MB for a large model in its own structures.
        import) echo "65536 20 2048" ;;
        import_texture) echo "65536 10 1024" ;;
        # Compressed entries may unpack to many megabytes, checked against libunarr.
        rar) echo "65536 25" ;;
        *) echo "4096 10" ;;
    esac
}

targets() {
    for f in fuzz/fuzz_*.cpp; do
        f=${f#fuzz/fuzz_}
        echo "${f%.cpp}"
    done
}

usage() {
    if [ "${1:-0}" -eq 0 ]; then
        sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//'
    else
        sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//' >&2
    fi
    exit "${1:-0}"
}

is_target() {
    local t
    for t in $(targets); do [ "$t" = "$1" ] && return 0; done
    return 1
}

build() {
    scripts/setup.sh
    CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_FUZZ=ON \
        -DVELMOR_SANITIZE=ON -DVELMOR_BENCH=OFF >/dev/null
    cmake --build "$BUILD" --target "$@"
}

# What the replay tests set: headless video, and the leaks of system
# libraries that are not ours.
export SDL_VIDEODRIVER=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

case "${1:-}" in
    -h | --help) usage 0 ;;
    "") usage 1 ;;
    --list)
        for t in $(targets); do
            read -r len timeout rss <<<"$(limits "$t")"
            dict=-
            [ -f "$(dict_of "$t")" ] && dict=$(dict_of "$t")
            printf '%-16s max_len %-6s timeout %-3s rss %-5s dict %s\n' "$t" "$len" "$timeout" "${FUZZ_RSS_MB:-${rss:-512}}" "$dict"
        done
        exit 0
        ;;
    --build-only)
        build fuzzers
        exit 0
        ;;
    --merge)
        name=${2:-}
        is_target "$name" || { echo "fuzz.sh: no fuzz target '$name' (see --list)" >&2; exit 1; }
        build "fuzz_$name"
        read -r len timeout rss <<<"$(limits "$name")"
        mkdir -p "$BUILD/corpus/$name" "fuzz/corpus/$name"
        # The fewest files that reach the new edges (hit counts aside): the
        # committed corpus stays a few dozen small files the suite replays quickly.
        "$BUILD/fuzz/fuzz_$name" -set_cover_merge=1 -use_counters=0 -max_len="$len" -timeout="$timeout" \
            -rss_limit_mb="${FUZZ_RSS_MB:-${rss:-512}}" "fuzz/corpus/$name" "$BUILD/corpus/$name"
        exit 0
        ;;
    -*)
        echo "fuzz.sh: unknown option $1" >&2
        usage 1
        ;;
esac

name=$1
is_target "$name" || { echo "fuzz.sh: no fuzz target '$name' (see --list)" >&2; exit 1; }
seconds=${2:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: seconds must be a whole number, not '$seconds'" >&2; exit 1; }
shift $(($# < 2 ? $# : 2))

build "fuzz_$name"
read -r len timeout rss <<<"$(limits "$name")"
flags=(-max_total_time="$seconds" -max_len="$len" -timeout="$timeout" -rss_limit_mb="${FUZZ_RSS_MB:-${rss:-512}}"
    -artifact_prefix="$BUILD/findings/$name/" -print_final_stats=1)
[ -f "$(dict_of "$name")" ] && flags+=(-dict="$(dict_of "$name")")
mkdir -p "$BUILD/corpus/$name" "$BUILD/findings/$name"
exec "$BUILD/fuzz/fuzz_$name" "${flags[@]}" "$@" "$BUILD/corpus/$name" "fuzz/corpus/$name"
