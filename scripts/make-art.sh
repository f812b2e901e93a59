#!/bin/sh
# Regenerates every shipped picture under assets/ from the sources under art/:
# builds the generator (tools/artgen) and runs it. Pass a name filter to
# regenerate only matching files while drawing, e.g. scripts/make-art.sh fringe
set -e
cd "$(dirname "$0")/.."
BUILD="${ART_BUILD_DIR:-build-art}"
cmake -S . -B "$BUILD" >/dev/null
cmake --build "$BUILD" --parallel "$(scripts/build-jobs.sh)" --target artgen >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/bin/artgen" art assets "$@"
