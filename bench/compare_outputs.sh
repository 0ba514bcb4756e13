#!/usr/bin/env bash
# Runs two velmora binaries on the shipped examples and on generated circuits
# and says, command by command, whether they write the same bytes: for a
# change that must not alter any output. Usage: bench/compare_outputs.sh OLD NEW
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$root/build" --target generate_net >/dev/null
mkdir -p "$work/DATA/gen" "$work/DATA/chip" "$work/DATA/demo"
"$root/build/generate_net" 200000 5 >"$work/DATA/gen/gen.net"
cp "$root/examples/DATA/chip/chip.net" "$work/DATA/chip/"
cp "$root/examples/DATA/demo/demo.net" "$work/DATA/demo/"
cd "$work"
same=0
different=0
compare() {  # NAME COMMAND...: runs the command with each binary
    local name=$1
    shift
    "$old" "$@" >old.out 2>old.err || true
    [ -f "$last" ] && cp "$last" old.file || : >old.file
    "$new" "$@" >new.out 2>new.err || true
    [ -f "$last" ] && cp "$last" new.file || : >new.file
    if cmp -s old.out new.out && cmp -s old.file new.file && cmp -s old.err new.err; then
        same=$((same + 1))
    else
        different=$((different + 1))
        echo "DIFFERENT: $name"
    fi
}
for circuit in gen chip demo; do
    last=DATA/$circuit/$circuit.tre
    for kind in star mst pd:0 pd:0.5 pd:1 steiner; do
        compare "$circuit --topology $kind" --topology "$kind" "$circuit"
        compare "$circuit --draw after $kind" --draw "$circuit"
    done
    compare "$circuit --check" --check "$circuit"
done
last=none
for bench in "$root"/examples/iscas/*.bench; do
    compare "two-input $(basename "$bench")" --two-input "$bench"
    compare "two-input --verify $(basename "$bench")" --two-input --verify "$bench"
done
echo "$same same, $different different"
