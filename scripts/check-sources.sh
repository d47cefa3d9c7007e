#!/usr/bin/env bash
# Lists the tracked sources that no CMakeLists.txt names (a file added but never built).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
    dir=$(dirname "$file")
    found=0
    d=$dir
    while :; do
        if [ -f "$d/CMakeLists.txt" ] && grep -qF -- "${file#"$d"/}" "$d/CMakeLists.txt"; then
            found=1
            break
        fi
        [ "$d" = "." ] && break
        d=$(dirname "$d")
    done
    if [ $found -eq 0 ]; then
        echo "not in any CMakeLists.txt: $file"
        status=1
    fi
done < <(git ls-files '*.cpp' '*.h' '*.ui' '*.qrc' | grep -v '^fuzz/corpus/')
exit $status
