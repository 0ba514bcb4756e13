#!/usr/bin/env bash
# Runs two velmora binaries on the shipped examples and on generated circuits
# and says, command by command, whether they write the same bytes: for a
# change that must not alter any output (the conversions, pictures, checks
# and rewrites; the imports with their SPEF and netlist, the reports, the
# comparison and the calibration of the README and bench/accuracy.sh). Usage: bench/compare_outputs.sh OLD NEW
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
# The imports, their SPEF and netlist, the layered report, the comparison and
# the calibration, as the README and bench/accuracy.sh run them.
export SOURCE_DATE_EPOCH=0
designs=$root/examples
public=$designs/public-design
routed=$designs/routed-gcd45
small=$designs/design
last=DATA/s/s.net
compare "small import" --topology steiner --from-def "$small/small.def" --lef "$small/small.lef" s
last=s.spef
compare "small SPEF" --topology steiner --from-def "$small/small.def" --lef "$small/small.lef" \
    --spef s.spef --rc 2,0.2 s
last=s.v
compare "small netlist" --from-def "$small/small.def" --lef "$small/small.lef" --verilog s.v s
last=t1.spef
compare "public SPEF" --topology steiner --from-def "$public/ispd18_test1.input.def" \
    --lef "$public/ispd18_test1.input.lef" --spef t1.spef --rc 3,0.15 --verilog t1.v t1
last=t1.v
compare "public netlist" --topology steiner --from-def "$public/ispd18_test1.input.def" \
    --lef "$public/ispd18_test1.input.lef" --verilog t1.v t1
last=none
compare "public report" --report t1
compare "public report --nets" --report --nets t1
last=gcd.spef
compare "gcd layered SPEF" --topology steiner --from-def "$routed/gcd45.def" \
    --lef "$public/Nangate45.lef" --spef gcd.spef --wire-layers metal3,metal2 gcd
last=none
for form in "" --nets --sinks --draw; do
    compare "gcd comparison $form" --compare-spef gcd.spef --sink-load 1.5 $form \
        "$routed/gcd45.extracted.spef"
done
compare "gcd layered report" --report --sinks --from-def "$routed/gcd45.def" \
    --lef "$public/Nangate45.lef" --wire-layers metal3,metal2 --sink-load 1.5 gcd
last=wires.rc
compare "gcd calibration on its wires" --calibrate wires.rc --from-def "$routed/gcd45.def" \
    --lef "$public/Nangate45.lef" --sink-load 1.5 gcd
last=extracted.rc
compare "gcd calibration with its extraction" --calibrate extracted.rc \
    --from-def "$routed/gcd45.def" --lef "$public/Nangate45.lef" \
    --extracted "$routed/gcd45.extracted.spef" --sink-load 1.5 gcd
last=calibrated.spef
compare "gcd calibrated SPEF" --topology steiner --from-def "$routed/gcd45.def" \
    --lef "$public/Nangate45.lef" --spef calibrated.spef --wire-layers metal3,metal2 \
    --layer-rc extracted.rc gcd
echo "$same same, $different different"
