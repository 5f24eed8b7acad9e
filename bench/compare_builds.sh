#!/bin/bash
# bench/compare_builds.sh: two builds of valvegear_bench, run in turn on one processor, with
# the median of each benchmark's times and the median of the rounds' ratios.
#
#   bench/compare_builds.sh [-n ROUNDS] [-c CPU] A_BENCH B_BENCH FILTER
#
# Each round runs A then B once over the benchmarks FILTER matches (0.1 s each), pinned to
# processor CPU (default 1). The machine may be shared and noisy: a slow spell then slows both
# of a round alike, so the ratio of a round is steadier than either time.
set -eu
export LC_ALL=C
rounds=15
cpu=1
while getopts "n:c:" option; do
    case "$option" in
    n) rounds="$OPTARG" ;;
    c) cpu="$OPTARG" ;;
    *) echo "usage: $0 [-n ROUNDS] [-c CPU] A_BENCH B_BENCH FILTER" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 3 ] || { echo "usage: $0 [-n ROUNDS] [-c CPU] A_BENCH B_BENCH FILTER" >&2; exit 2; }
a="$1" b="$2" filter="$3"
for bench in "$a" "$b"; do
    [ -x "$bench" ] || { echo "$0: no $bench" >&2; exit 2; }
done
times="$(mktemp)"
trap 'rm -f "$times"' EXIT

# One line a benchmark: round, build, name, real time (ns unless the benchmark says otherwise).
run_once() {
    taskset -c "$cpu" "$2" --benchmark_filter="$filter" --benchmark_min_time=0.1 \
        --benchmark_format=csv 2>/dev/null |
        awk -F, -v round="$1" -v build="$3" '/^"/ { gsub(/"/, "", $1); print round, build, $1, $3 }'
}
for round in $(seq "$rounds"); do
    run_once "$round" "$a" A >>"$times"
    run_once "$round" "$b" B >>"$times"
done

echo "A: $a"
echo "B: $b"
echo "$rounds rounds on processor $cpu, medians"
awk '
function median(list, count,    sorted, i, j, t) {
    for (i = 1; i <= count; ++i) sorted[i] = list[i]
    for (i = 2; i <= count; ++i)
        for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) {
            t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
        }
    return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
}
{ time[$3, $2, $1] = $4; if (!($3 in seen)) { seen[$3] = 1; names[++n] = $3 } last = $1 }
END {
    printf "%-40s %12s %12s %8s\n", "benchmark", "A", "B", "B/A"
    for (k = 1; k <= n; ++k) {
        name = names[k]; m = 0
        for (r = 1; r <= last; ++r)
            if (((name, "A", r) in time) && ((name, "B", r) in time)) {
                ++m; ta[m] = time[name, "A", r]; tb[m] = time[name, "B", r]; ratio[m] = tb[m] / ta[m]
            }
        printf "%-40s %12.0f %12.0f %8.3f\n", name, median(ta, m), median(tb, m), median(ratio, m)
    }
}' "$times"
