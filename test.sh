#!/bin/sh
# Installs what is missing on a fresh Debian machine, builds and runs every test headless.
set -e
cd "$(dirname "$0")"
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPINBLOOM_TESTS=ON >/dev/null
# The benchmarks are built too, so they keep compiling; they are not run here.
JOBS=$(scripts/build-jobs.sh)
cmake --build build-test --parallel "$JOBS" --target all benchmarks
cd build-test
ctest --output-on-failure --parallel "$JOBS" --timeout 600
