#!/bin/sh
# Starts valvegear in a working folder seeded with the bundled example engines.
# The folder is ./work (or $VALVEGEAR_WORK); an existing data file there is never replaced.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${VALVEGEAR_WORK:-$root/work}"
mkdir -p "$work"
[ -e "$work/tor_data.dat" ] || cp "$root/examples/tor_data.dat" "$work/tor_data.dat"
cd "$work"
exec "$root/build/release/valvegear" "$@"
