#!/bin/sh
# Checks that every C++ source of the tree is as .clang-format lays it out; prints the
# files that are not and exits 1 if there is one. Mend with: scripts/check_format.sh --fix
set -eu
cd "$(dirname "$0")/.."
files=$(find src tests bench fuzz tools -name '*.cpp' -o -name '*.h' | sort)
if [ "${1:-}" = "--fix" ]; then
    clang-format -i $files
    exit 0
fi
clang-format --dry-run --Werror $files
