#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 120]
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-120}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPINBLOOM_FUZZ=ON -DPINBLOOM_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_png fuzz_recipe
mkdir -p fuzz-out/png fuzz-out/recipe fuzz-out/crashes
export QT_QPA_PLATFORM=offscreen
# Seeds: the PNG test corpus and the recipe fixtures; found crashes go to fuzz-out/crashes.
./build-fuzz/bin/fuzz_png -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -max_len=200000 \
    -artifact_prefix=fuzz-out/crashes/png- fuzz-out/png fuzz/corpus/png tests/data/pngsuite
./build-fuzz/bin/fuzz_recipe -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 \
    -artifact_prefix=fuzz-out/crashes/recipe- fuzz-out/recipe fuzz/corpus/recipe
