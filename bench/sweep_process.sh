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
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=21
other=""
while getopts "n:b:" option; do
    case "$option" in
    n) runs="$OPTARG" ;;
    b) other="$(readlink -f "$OPTARG")" ;;
    *) echo "usage: $0 [-n RUNS] [-b OTHER_PROGRAM] [PROGRAM]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
program="$(readlink -f "${1:-$root/build/release/valvegear}")"
timer="$root/build/release/bench/process_timer"
for tool in "$program" "$timer"; do
    [ -x "$tool" ] || { echo "$0: no $tool (build the release preset first)" >&2; exit 2; }
done
first_cpu="$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/examples/tor_data.dat" "$work/"
cd "$work"

row() {
    local name="$1"
    shift
    printf '%-28s %s\n' "$name" "$("$timer" "$runs" "$@")"
}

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
