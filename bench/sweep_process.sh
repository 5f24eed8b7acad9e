#!/bin/bash
# bench/sweep_process.sh: the sweep of 1,001 settings as a whole process, on every core, on
# eight threads and on one core: medians of alternating runs.
#
#   bench/sweep_process.sh [-n RUNS] [-b OTHER_PROGRAM] [PROGRAM]
#
# PROGRAM defaults to build/release/valvegear. With -b each row runs OTHER_PROGRAM (an older
# build, say; it is given no --threads) in turn with PROGRAM, and the rows compare the two;
# the machine may be shared and noisy, so compare within one run only. "one core" pins the
# process to the first processor it may use (taskset), so that every core the program
# counts is that one. Timed by build/release/bench/process_timer, as bench/whole_process.sh.
set -eu
. "$(dirname "$0")/process_setup.sh"
first_cpu="$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')"
cd "$work"

row_width=28
sweep="sweep Mogul --from -20 --to 20 --step 0.04 --csv"
pin="$(command -v taskset) -c $first_cpu"
echo "A: $program${other:+; B: $other}; $runs runs of each, medians of whole processes"
printf '%-28s %13s %12s %13s %12s %8s\n' case "A wall" "A cpu" "B wall" "B cpu" "A/B"
if [ -z "$other" ]; then
    row "every core ($(nproc))" "$program $sweep"
    row "--threads 8" "$program $sweep --threads 8"
    row "one core" "$pin $program $sweep"
else
    row "every core ($(nproc))" "$program $sweep" "$other $sweep"
    row "--threads 8 (A)" "$program $sweep --threads 8" "$other $sweep"
    row "one core" "$pin $program $sweep" "$pin $other $sweep"
fi
