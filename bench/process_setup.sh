# bench/process_setup.sh: what the whole-process scripts share, read by them with `.`: their
# options (-n RUNS, -b OTHER_PROGRAM, PROGRAM), the program and the timer checked, and a scratch
# folder $work seeded with the example engines and removed at exit, and the row printer `row`.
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/examples/tor_data.dat" "$work/"

# One row: the name in a column $row_width wide (32 unless set), then what process_timer
# prints (medians of wall and processor time of A, of B, and of the pairwise wall ratios A/B).
row() {
    local name="$1"
    shift
    printf '%-*s %s\n' "${row_width:-32}" "$name" "$("$timer" "$runs" "$@")"
}
