#!/bin/sh
# Builds the Debian package from the release build, installs it with its dependencies, and runs
# the installed program on the installed example engines: the batch calculation and the
# headless tour. Removes the package again afterwards. Needs root (or sudo).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
cd "$root/build/release"
rm -f valvegear_*.deb
cpack -G DEB >/dev/null
deb="$(ls "$PWD"/valvegear_*.deb)"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y "$deb" </dev/null >/dev/null
trap '$sudo apt-get remove -y valvegear </dev/null >/dev/null' EXIT

work="$(mktemp -d)"
cd "$work"
cp /usr/share/valvegear/examples/tor_data.dat .
/usr/bin/valvegear --version
/usr/bin/valvegear calc Atlantic --angle 20 >/dev/null
cmp results.txt "$root/tests/core/golden/atlantic_20.results.txt"
# the optimiser's library, loaded by the tune, comes with the package's dependencies
/usr/bin/valvegear tune Atlantic --vary stroke --from 0 --to 20 --step 10 --max-evaluations 5 >/dev/null
/usr/bin/valvegear --headless --keys /usr/share/valvegear/examples/tour.keys
test -s valve.bin
# the window module loads from where it is installed (there is no display to open it on)
window="$(DISPLAY=:999 WAYLAND_DISPLAY= SDL_VIDEODRIVER= /usr/bin/valvegear </dev/null 2>&1 || true)"
echo "$window" | grep -q "cannot open the display (DISPLAY=:999)" || { echo "$window"; exit 1; }
# and so does the picture module, for a picture
/usr/bin/valvegear diagram Atlantic --kind oval --angles 20 -o oval.svg
grep -q '<svg' oval.svg
man -l /usr/share/man/man1/valvegear.1 >/dev/null 2>&1 || test -s /usr/share/man/man1/valvegear.1
grep -q '^Exec=valvegear-desktop' /usr/share/applications/valvegear.desktop
HOME="$work/home" DISPLAY= /usr/bin/valvegear-desktop </dev/null >/dev/null 2>&1 || true
test -s "$work/home/valvegear/tor_data.dat"
cd /
rm -rf "$work"
echo "package $(basename "$deb"): installs and runs"
