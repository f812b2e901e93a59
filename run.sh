#!/bin/sh
# Installs what is missing on a fresh Debian machine, builds and starts Pinbloom.
set -e
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPINBLOOM_TESTS=OFF >/dev/null
# The companion command is built beside the app (build/bin/pinbloom-tool).
cmake --build build --parallel "$(scripts/build-jobs.sh)" --target pinbloom pinbloom-tool
exec ./build/bin/pinbloom "$@"
