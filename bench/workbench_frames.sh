#!/bin/sh
# Frame time of the workbench window under Xvfb: the crank turning and the backset changed every
# frame, as a drag changes it, so that every frame asks the worker for a new recalculation.
# Usage: bench/workbench_frames.sh [BUILD_DIR] [FRAMES] [WIDTHxHEIGHT]
set -eu
build="${1:-build/release}"
frames="${2:-600}"
size="${3:-1280x800}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$(( ($$ % 200) + 300 ))"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
cp "$here/examples/tor_data.dat" "$work/"
cd "$work"
DISPLAY="$display" XDG_CONFIG_HOME="$work/config" "$here/$build/valvegear-workbench" Atlantic \
    --width "${size%x*}" --height "${size#*x}" --frame-report "$frames"
