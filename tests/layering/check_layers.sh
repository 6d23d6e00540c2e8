#!/bin/sh
# Fails when an include runs against the layers: only the composition root (src/lib, src/main) includes a
# lib/ header, and src/runtime and src/platform include no module folder. Prints each offending line.
set -u
root=${1:?usage: check_layers.sh REPOSITORY_ROOT}
src="$root/src"
status=0

report() {
    if [ -n "$2" ]; then
        printf '%s\n%s\n' "$1" "$2"
        status=1
    fi
}

outside_root=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"lib/' "$src" "$root/framework" \
    --include='*.h' --include='*.cpp' | grep -vE "^$src/(lib|main)/")
report "lib/ header included outside src/lib and src/main:" "$outside_root"

modules=$(find "$src" -mindepth 1 -maxdepth 1 -type d ! -name runtime ! -name platform -printf '%f\n' | paste -sd '|')
below_modules=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($modules)/" "$src/runtime" "$src/platform" \
    --include='*.h' --include='*.cpp')
report "module header included from src/runtime or src/platform:" "$below_modules"

exit $status
