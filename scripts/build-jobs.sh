#!/bin/sh
# Prints how many compile jobs a build here may run: the machine's cores but
# one, which stays free for the desktop and whoever else is on it; at least 1.
cores=$(nproc 2>/dev/null || echo 1)
jobs=$((cores - 1))
[ "$jobs" -ge 1 ] || jobs=1
echo "$jobs"
