#!/bin/sh
# bench/records_large.sh: whole-process figures of the engine data file at 100,000 engines:
# `records import` of 100,000 new engines into 100,000, `calc` with a data file of 100,000
# records (the engine chosen is the last one), and `records list` of 100,000; and, as the floor
# of every process, `--version`.
#
# Usage: bench/records_large.sh PROGRAM [OTHER_PROGRAM] [RUNS]
# With OTHER_PROGRAM the two run in turn (A B A B ...) on the same inputs, so that a machine
# whose speed drifts affects both alike. Prints, for each figure and program, the median wall
# time and peak memory over RUNS runs (default 5). Needs perl and GNU time (/usr/bin/time).
set -eu
new=$(realpath "$1")
old=${2:+$(realpath "$2")}
runs=${3:-5}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/valvegear-records-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# 100,000 records "Engine A000000"...; then the Mogul of the examples, which calc chooses
perl -e '
    for my $i (0 .. 99998) {
        print pack("Z30 d<24", sprintf("Engine A%06d", $i), map { 1 + $_ * 0.5 + $i * 1e-6 } 0 .. 23);
    }' > base.dat
dd if="$src/examples/tor_data.dat" bs=222 skip=1 count=1 status=none >> base.dat
# 100,000 new engines "Engine B000000"... as records export writes them
perl -e '
    my @names = qw(connecting_rod_length stroke return_crank_radius link_pivot_x link_pivot_y
        weighshaft_x weighshaft_y link_pivot_to_eccentric_rod link_backset_angle radius_rod_length
        lifting_arm_length anchor_link_length drop_link_length crosshead_pin_to_drop_link
        valve_spindle_height combination_lever_length combination_lever_top steam_lap exhaust_lap
        port_width admission_sign radius_rod_support suspension_link_length suspension_point_offset);
    print "{\n  \"engines\": [\n";
    for my $i (0 .. 99999) {
        print ",\n" if $i;
        printf "    {\n      \"name\": \"Engine B%06d\",\n      \"dimensions\": {\n", $i;
        for my $k (0 .. 23) {
            printf "        \"%s\": %.17g%s\n", $names[$k], 1.25 + $k * 0.5 + $i * 1e-6, $k < 23 ? "," : "";
        }
        print "      }\n    }";
    }
    print "\n  ]\n}\n";' > new.json

# one run of a figure: its wall seconds (perl's clock, to a tenth of a millisecond) and its
# peak kilobytes (GNU time, in a second run of the same command) on one line of the file
measure() { # label program command...
    label=$1 program=$2
    shift 2
    cp base.dat tor_data.dat
    perl -MTime::HiRes=time -e '
        my $start = time;
        system(@ARGV);
        my $wall = time - $start;
        open(my $out, ">", "wall.txt") or die;
        printf $out "%.4f ", $wall;' "$program" "$@" > /dev/null 2>&1 < /dev/null || true
    cp base.dat tor_data.dat
    /usr/bin/time -f "%M" -o peak.txt "$program" "$@" > /dev/null 2>&1 < /dev/null || true
    cat wall.txt peak.txt >> "$label.txt"
}

median() { # file column
    sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

for figure in start import calc list; do
    for run in $(seq "$runs"); do
        for which in new ${old:+old}; do
            program=$new
            [ "$which" = old ] && program=$old
            case $figure in
            start) measure "$figure-$which" "$program" --version ;; # the floor of any process
            import) measure "$figure-$which" "$program" records import new.json ;;
            calc) measure "$figure-$which" "$program" calc Mogul --angle 10 ;;
            list) measure "$figure-$which" "$program" records list ;;
            esac
        done
    done
    for which in new ${old:+old}; do
        printf '%-8s %-4s median %8s s  peak %8s kB  (%s runs)\n' "$figure" "$which" \
            "$(median "$figure-$which.txt" 1)" "$(median "$figure-$which.txt" 2)" "$runs"
    done
done
