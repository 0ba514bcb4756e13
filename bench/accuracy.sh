#!/usr/bin/env bash
# Measures velmora's parasitic estimate of the routed 45 nm design
# (examples/routed-gcd45) against its extraction with --compare-spef: by
# topology (star, mst, steiner, shallow:0.1, with --wire-layers) and by model
# (--rc from the LEF layers' averages; --wire-layers without vias and
# coupling; with vias; with vias and coupling; calibrated with --calibrate
# on the design's routed wires, and on its extraction), 1.5 fF a sink. Usage:
# bench/accuracy.sh. Writes the comparison picture of the default model to
# bench/work-accuracy/steiner.svg.
set -euo pipefail
source "$(dirname "$0")/public_design.sh"
bench_setup work-accuracy
routed=$root/examples/routed-gcd45
nangate=$designs/Nangate45.lef
def=$routed/gcd45.def
reference=$routed/gcd45.extracted.spef
figures() {
    "$velmora" --compare-spef "$1" --sink-load 1.5 "$reference" | awk -F'\t' '
        {v[$1] = $2}
        END {printf "| %.3f [%.3f] | %.3f [%.3f] | %.3f | %.3f [%.3f] |\n",
            v["elmore_median"], v["elmore_rms_log"], v["c_median"], v["c_rms_log"],
            v["r_median"], v["elmore_p10"], v["elmore_p90"]}'
}
estimate() {  # NAME TOPOLOGY MODEL...
    local name=$1 topology=$2
    shift 2
    "$velmora" --topology "$topology" --from-def "$def" --lef "$nangate" --spef "$name.spef" \
        "$@" "$name" 2>/dev/null
    printf '| %s | %s ' "$topology" "$name"
    figures "$name.spef"
}
printf 'coupling 0\ncut via1 0\ncut via2 0\n' >plain.rc
printf 'coupling 0\n' >vias.rc
echo "| topology | model | sink Elmore median [RMS of log] | C median [RMS of log] | R median | Elmore p10 [p90] |"
echo "|---|---|---|---|---|---|"
# --rc: the mean of metal3's and metal2's values without vias or coupling.
estimate rc-average steiner --rc 3.57142857,0.05271644
estimate layers steiner --wire-layers metal3,metal2 --layer-rc plain.rc
estimate vias steiner --wire-layers metal3,metal2 --layer-rc vias.rc
for topology in star mst steiner shallow:0.1; do
    estimate "default-${topology%%:*}" "$topology" --wire-layers metal3,metal2
done
"$velmora" --compare-spef default-steiner.spef --sink-load 1.5 --draw "$reference" >steiner.svg
# Calibrated on the design's own routing: from its wires alone (the LEF's R
# and C, the routed layers and vias), and with its extraction.
"$velmora" --topology steiner --from-def "$def" --lef "$nangate" calibrated 2>/dev/null
"$velmora" --calibrate wires.rc --from-def "$def" --lef "$nangate" --sink-load 1.5 \
    calibrated >wires.txt 2>/dev/null
"$velmora" --calibrate extracted.rc --from-def "$def" --lef "$nangate" \
    --extracted "$reference" --sink-load 1.5 calibrated >extracted.txt 2>/dev/null
estimate calibrated-wires steiner --wire-layers metal3,metal2 --layer-rc wires.rc
estimate calibrated-extraction steiner --wire-layers metal3,metal2 --layer-rc extracted.rc
awk -F'\t' '/^fit_c_rms_log|^fit_r_rms_log|^via_scale|^vias_per_pin/ {
    printf "%s %s\n", $1, $2}' extracted.txt
