#!/bin/bash
# bench/report_process.sh: the design report as whole processes: of the example sheet alone,
# and with --compare of the same sheet with a longer steam lap, each against events of the
# sheet (the table the report opens with).
#
#   bench/report_process.sh [-n RUNS] [-b OTHER_PROGRAM] [PROGRAM]
#
# Medians of alternating runs, timed by build/release/bench/process_timer as
# bench/whole_process.sh times them; the machine may be shared and noisy.
set -eu
. "$(dirname "$0")/process_setup.sh"
cd "$work"
cp "$root/examples/inclined_cylinders.json" sheet.json
sed 's/"steam_lap": 1.375/"steam_lap": 1.5/; s/"Atlantic 1 in 30"/"Atlantic longer lap"/' \
    sheet.json >other.json

row_width=40
report="report sheet.json -o $work/report.pdf --reproducible"
compared="report sheet.json --compare other.json -o $work/compared.pdf --reproducible"
events="events sheet.json"
echo "A: $program${other:+; B: $other}; $runs runs of each, medians of whole processes"
printf '%-40s %13s %12s %13s %12s %8s\n' case "A wall" "A cpu" "B wall" "B cpu" "A/B"
row "report, one engine (A) / events" "$program $report" "$program $events"
row "report --compare (A) / events" "$program $compared" "$program $events"
