#!/bin/sh
# Installs what is missing on a fresh Debian machine, builds and starts Pinbloom.
set -e
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPINBLOOM_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target pinbloom
exec ./build/bin/pinbloom "$@"
