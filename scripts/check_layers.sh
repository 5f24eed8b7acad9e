#!/bin/sh
# Checks every #include of src/ against the allowed folder dependencies of scripts/layers.txt;
# prints each include that crosses a floor it may not and exits 1 if there is one.
set -eu
cd "$(dirname "$0")/.."
rules=scripts/layers.txt
status=0
for file in $(find src -name '*.cpp' -o -name '*.h' | sort); do
    folder=$(echo "$file" | cut -d/ -f2)
    case "$folder" in *.cpp | *.h) folder=main ;; esac
    if ! grep -q "^$folder:" "$rules"; then
        echo "$file: the folder $folder has no line in $rules"
        status=1
        continue
    fi
    allowed=$(sed -n "s/^$folder://p" "$rules")
    # our own headers: "folder/name.h"
    for target in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' "$file" | sort -u); do
        [ "$target" = "$folder" ] && continue
        case " $allowed " in *" $target "*) ;; *)
            echo "$file: includes from $target/, which $folder/ may not use"
            status=1 ;;
        esac
    done
    # libraries kept to one folder
    grep '^<' "$rules" | while IFS=: read -r prefix owners; do
        if grep -q "^[[:space:]]*#[[:space:]]*include[[:space:]]*$prefix" "$file"; then
            case " $owners " in *" $folder "*) ;; *)
                echo "$file: includes $prefix..., which only$owners may use"
                exit 1 ;;
            esac
        fi
    done || status=1
done
[ "$status" -eq 0 ] && echo "includes: every folder keeps to its floors"
exit "$status"
