#!/bin/bash
# bench/layout_process.sh: the layout rules and the design from requirements as whole
# processes: check of the leaning-lever fixture (every rule, the changes of those that fail)
# against calc of the same engine, and design of the Atlantic's requirements on four threads.
#
#   bench/layout_process.sh [-n RUNS] [PROGRAM]
#
# Medians of alternating runs, timed by build/release/bench/process_timer as
# bench/whole_process.sh times them; the machine may be shared and noisy.
set -eu
. "$(dirname "$0")/process_setup.sh"
cd "$work"
"$program" records import "$root/tests/design/fixtures/leaning_lever.json" >/dev/null

row_width=36
check="check Tank --range -25:25 --threads 4"
calc="calc Tank --angle 0"
design="design Atl --stroke 28 --connecting-rod 120 --lap 1.375 --lead 0.162 --port 2
        --travel 6.656 --range -20:25 --threads 4 -o $work/atl.json"
echo "A: $program; $runs runs of each, medians of whole processes"
printf '%-36s %13s %12s %13s %12s %8s\n' case "A wall" "A cpu" "B wall" "B cpu" "A/B"
row "check, fixture (A) / calc (B)" "$program $check" "$program $calc"
row "design, Atlantic, 4 threads" "$program $design"
