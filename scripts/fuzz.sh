#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 120]
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-120}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPINBLOOM_FUZZ=ON -DPINBLOOM_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_png fuzz_recipe fuzz_json_qt fuzz_reader fuzz_stores
mkdir -p fuzz-out/png fuzz-out/recipe fuzz-out/json-qt fuzz-out/reader fuzz-out/stores fuzz-out/crashes
export QT_QPA_PLATFORM=offscreen
# Every sanitizer stops at its first report (UBSan would go on otherwise), so
# the run ends with the input that caused it saved.
export ASAN_OPTIONS="halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# An input that takes over 10 s is reported as a hang. The targets' own
# stderr is closed (libFuzzer and the sanitizers keep theirs), so the PNG
# decoder's messages stay out of the log.
OPTIONS="-max_total_time=$SECONDS_EACH -rss_limit_mb=2048 -timeout=10 -close_fd_mask=2"
# Seeds: the PNG test corpus and the recipe fixtures; found crashes go to fuzz-out/crashes.
./build-fuzz/bin/fuzz_png $OPTIONS -max_len=200000 \
    -artifact_prefix=fuzz-out/crashes/png- fuzz-out/png fuzz/corpus/png tests/data/pngsuite
# Recipes up to the 16 MiB the import reads, not libFuzzer's 4096 bytes.
./build-fuzz/bin/fuzz_recipe $OPTIONS -max_len=16777216 \
    -artifact_prefix=fuzz-out/crashes/recipe- fuzz-out/recipe fuzz/corpus/recipe
./build-fuzz/bin/fuzz_json_qt $OPTIONS -max_len=16777216 \
    -artifact_prefix=fuzz-out/crashes/json-qt- fuzz-out/json-qt fuzz/corpus/recipe
./build-fuzz/bin/fuzz_reader $OPTIONS -max_len=16777216 \
    -artifact_prefix=fuzz-out/crashes/reader- fuzz-out/reader fuzz/corpus/recipe
./build-fuzz/bin/fuzz_stores $OPTIONS -max_len=16777216 \
    -artifact_prefix=fuzz-out/crashes/stores- fuzz-out/stores fuzz/corpus/recipe
