#!/bin/sh
# Fails when an include runs against the layers: only the composition root (src/lib, src/main) includes a
# lib/ header, src/runtime and src/platform include no module folder, src/runtime's sub-folders include each
# other in their order, and the folders of src/ include each other without a cycle (each folder builds on the
# ones below it only). Prints each offending line.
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

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'

outside_root=$(grep -rnE "${include_line}lib/" "$src" "$root/framework" --include='*.h' --include='*.cpp' 2>/dev/null |
    grep -vE "^$src/(lib|main)/")
report "lib/ header included outside src/lib and src/main:" "$outside_root"

modules=$(find "$src" -mindepth 1 -maxdepth 1 -type d ! -name runtime ! -name platform -printf '%f\n' | paste -sd '|')
below_modules=$(grep -rnE "${include_line}($modules)/" "$src/runtime" "$src/platform" \
    --include='*.h' --include='*.cpp' 2>/dev/null)
report "module header included from src/runtime or src/platform:" "$below_modules"

# src/runtime's sub-folders, each with the sub-folders it may include: text and crypto at the bottom, the
# async primitives beside them, the HTTP client and the command contract on top. A source directly in
# src/runtime belongs in one of them.
runtime_layers='text:
crypto:text
async:text
http:text crypto async
command:text crypto async'
loose=$(find "$src/runtime" -maxdepth 1 -type f 2>/dev/null)
report "source directly in src/runtime, outside its sub-folders:" "$loose"
runtime_subs=$(printf '%s\n' "$runtime_layers" | cut -d: -f1)
runtime_against=$(printf '%s\n' "$runtime_layers" | while IFS=: read -r sub allowed; do
    for other in $runtime_subs; do
        case " $sub $allowed " in *" $other "*) continue ;; esac
        grep -rnE "${include_line}runtime/$other/" "$src/runtime/$sub" --include='*.h' --include='*.cpp' 2>/dev/null
    done
done)
report "src/runtime sub-folder included against its layers:" "$runtime_against"

# One edge "from to" for each folder of src/ that includes a header of another.
edges=$(for dir in "$src"/*/; do
    from=$(basename "$dir")
    grep -rhoE "${include_line}[A-Za-z0-9_]+/" "$dir" --include='*.h' --include='*.cpp' |
        sed -E 's/.*"([A-Za-z0-9_]+)\/$/\1/' | sort -u |
        while read -r to; do
            if [ "$to" != "$from" ] && [ -d "$src/$to" ]; then
                printf '%s %s\n' "$from" "$to"
            fi
        done
done)
# tsort names the folders of each cycle it meets on its error output, a line "tsort: NAME" each after a
# line saying that a loop follows; each cycle becomes one line of names here.
cycles=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null | awk '
    /contains a loop/ { if (loop != "") print loop; loop = ""; next }
    /^tsort: [A-Za-z0-9_]+$/ { sub(/^tsort: /, ""); loop = loop (loop == "" ? "" : " ") $0 }
    END { if (loop != "") print loop }')
if [ -z "$cycles" ] && ! printf '%s\n' "$edges" | tsort >/dev/null 2>&1; then
    report "src/ folders include each other in a cycle (tsort did not name it):" "$edges"
fi
printf '%s\n' "$cycles" | while read -r cycle; do
    [ -n "$cycle" ] || continue
    printf 'src/ folders that include each other in a cycle (%s):\n' "$cycle"
    printf '%s\n' "$edges" | while read -r from to; do
        case " $cycle " in *" $from "*) ;; *) continue ;; esac
        case " $cycle " in *" $to "*) ;; *) continue ;; esac
        grep -rnE "${include_line}$to/" "$src/$from" --include='*.h' --include='*.cpp' | head -n 1
    done
done
if [ -n "$cycles" ]; then
    status=1
fi

exit $status
