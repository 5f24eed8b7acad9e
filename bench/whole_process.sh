#!/bin/bash
# bench/whole_process.sh: whole-process timings of the built program: medians of alternating runs.
# Runs in a scratch folder seeded with the example engines; prints one row per case.
#
#   bench/whole_process.sh [-n RUNS] [-b OTHER_PROGRAM] [PROGRAM]
#
# PROGRAM defaults to build/release/valvegear. Cases: calc of one engine against an empty C++
# program (built here with ${CXX:-c++}), calc of the same engine read from a sheet against calc
# of it stored, a sweep of 1,001 settings, the headless tour with its pictures. With -b every case runs OTHER_PROGRAM (an older build, say) in turn with PROGRAM, and
# the rows compare the two; the machine may be shared and noisy, so compare within one run only.
# The runs are timed by build/release/bench/process_timer (wall time from spawn to exit, and the
# processor time the system accounts to the process).
set -eu
. "$(dirname "$0")/process_setup.sh"
printf 'int main() { return 0; }\n' >"$work/empty.cpp"
"${CXX:-c++}" -O2 "$work/empty.cpp" -o "$work/empty_program"
cd "$work"

calc="calc Mogul --angle 20"
sweep="sweep Mogul --from -20 --to 20 --step 0.04"
tour="--headless --keys $root/examples/tour.keys --shots shots"
empty="$work/empty_program"
echo "A: $program${other:+; B: $other}; $runs runs of each, medians of whole processes"
printf '%-32s %13s %12s %13s %12s %8s\n' case "A wall" "A cpu" "B wall" "B cpu" "A/B"
row "calc Mogul (A) / empty C++ (B)" "$program $calc" "$empty"
if [ -z "$other" ]; then
    "$program" records export Mogul -o mogul.json
    row "calc of a sheet / of the stored" "$program calc mogul.json --angle 20" "$program $calc"
    row "sweep, 1,001 settings" "$program $sweep"
    row "headless tour, 87 pictures" "$program $tour"
else
    row "calc Mogul (B) / empty C++" "$other $calc" "$empty"
    row "calc Mogul" "$program $calc" "$other $calc"
    row "sweep, 1,001 settings" "$program $sweep" "$other $sweep"
    row "headless tour, 87 pictures" "$program $tour" "$other $tour"
fi
