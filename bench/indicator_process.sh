#!/bin/bash
# bench/indicator_process.sh: whole-process timings of indicator: the 13 notches of 15 to 75 %
# cut-off in both gears, both ends, throttled at a speed and ideal, against events alone.
#
#   bench/indicator_process.sh [-n RUNS] [-b OTHER_PROGRAM] [PROGRAM]
set -eu
. "$(dirname "$0")/process_setup.sh"
cd "$work"

notches="--cutoffs 15,20,...,75"
steam="--units in --bore 20 --piston-rod-diameter 3.5 --clearance-head 9 --clearance-crank 10"
steam="$steam --chest-pressure 200 --back-pressure 5 --wheel-diameter 80"
echo "A: $program${other:+; B: $other}; $runs runs of each, medians of whole processes"
printf '%-40s %13s %12s %13s %12s %8s\n' case "A wall" "A cpu" "B wall" "B cpu" "A/B"
row_width=40
throttled="$program indicator Atlantic $notches $steam --rpm 200"
ideal="$program indicator Atlantic $notches $steam --wire-drawing none"
events="$program events Atlantic $notches"
row "indicator 13x2 throttled (A) / events" "$throttled" "$events"
row "indicator 13x2 ideal (A) / events" "$ideal" "$events"
