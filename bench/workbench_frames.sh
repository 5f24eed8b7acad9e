#!/bin/sh
# Frame time of the workbench window under Xvfb: the crank turning and the backset changed every
# frame, as a drag changes it, so that every frame asks the worker for a new recalculation.
# Prints the frames' median and 95th percentile, then where a frame's time goes: ImGui's panels,
# the draw lists handed to OpenGL, the swap (with a software OpenGL, where the pixels are made),
# the vertices and draw commands, and the whole process's processor time a frame.
# Usage: bench/workbench_frames.sh [BUILD_DIR] [FRAMES] [WIDTHxHEIGHT]
set -eu
build="${1:-build/release}"
frames="${2:-600}"
size="${3:-1280x800}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
# the server takes the first free display itself, so that runs side by side never share one
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
display=":$(head -1 "$work/display")"
cp "$here/examples/tor_data.dat" "$work/"
cd "$work"
DISPLAY="$display" XDG_CONFIG_HOME="$work/config" "$here/$build/valvegear-workbench" Atlantic \
    --width "${size%x*}" --height "${size#*x}" --frame-report "$frames"
