#!/bin/sh
# Installs the Debian packages valvegear needs to build, test and run (only those missing),
# then configures and builds the release preset.
set -eu
cd "$(dirname "$0")/.."

missing=""
for p in $(cat scripts/packages.txt); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y --no-install-recommends $missing </dev/null ||
        { $sudo apt-get update </dev/null && $sudo apt-get install -y --no-install-recommends $missing </dev/null; }
fi

preset="${1:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
