#!/usr/bin/env bash
# Measures --topology shallow:EPS: its trade-off of wirelength against path
# length beside every tree velmora built before (bench/shallow_tradeoff.cpp,
# on the public placed design and on a random mix of 3 to 40 pins), its
# summed worst Elmore delay against steiner's, and its time against
# steiner's, on the public design copied to a million components and on one
# net of 40,000 pins. Usage: bench/shallow.sh [COPIES] [RUNS]. Needs hyperfine.
set -euo pipefail
source "$(dirname "$0")/public_design.sh"
copies=${1:-113}
runs=${2:-5}
bench_setup work-shallow tile_def shallow_tradeoff
"$velmora" --from-def "$designs/ispd18_test1.input.def" --lef "$lef" t1 2>/dev/null
echo "## The public placed design (ispd18_test1)"
"$build/shallow_tradeoff" DATA/t1/t1.net "$root/bench/shallow-tradeoff.svg"
echo
echo "## A random mix of 3 to 40 pins"
"$build/shallow_tradeoff" random random-tradeoff.svg

# The summed worst Elmore delay of every net (3 ohm and 0.15 fF a micron,
# 1.5 fF loads, a 100 ohm driver).
elmore_sum() {
    "$velmora" --topology "$1" t1 &&
        "$velmora" --report --nets --rc 3,0.15,1.5,100 t1 | awk -F'\t' 'NR > 1 {s += $7} END {printf "%.3f", s}'
}
steiner_ps=$(elmore_sum steiner)
shallow_ps=$(elmore_sum shallow:0.1)
echo
awk -v a="$steiner_ps" -v b="$shallow_ps" \
    'BEGIN {printf "summed worst Elmore delay: steiner %.3f ps, shallow:0.1 %.3f ps (%.1f%% less)\n", a, b, 100 * (1 - b / a)}'

tile_public_design "$copies"
"$velmora" --from-def tiled.def --lef "$lef" tiled 2>/dev/null
mkdir -p DATA/big
awk 'BEGIN {srand(5); print "NET clk"; print "Source s 500 500";
    for (i = 0; i < 40000; ++i) printf "Sink k%d %d %d\n", i, int(rand() * 1001), int(rand() * 1001);
    print "ENDNET"}' >DATA/big/big.net
hyperfine --warmup 1 --runs "$runs" --export-csv times.csv \
    -n steiner "$velmora --topology steiner tiled" -n shallow:0.1 "$velmora --topology shallow:0.1 tiled" \
    -n big-steiner "$velmora --topology steiner big" -n big-shallow:0.1 "$velmora --topology shallow:0.1 big" >&2
median() { awk -F, -v name="$1" '$1 == name {print $4}' times.csv; }
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "| file | steiner | shallow:0.1 | ratio |"
echo "|---|---|---|---|"
awk -v a="$(median steiner)" -v b="$(median shallow:0.1)" \
    'BEGIN {printf "| the public design x113 (1,943,939 pins) | %.2f s | %.2f s | %.2fx |\n", a, b, b / a}'
awk -v a="$(median big-steiner)" -v b="$(median big-shallow:0.1)" \
    'BEGIN {printf "| one net of 40,000 pins | %.2f s | %.2f s | %.2fx |\n", a, b, b / a}'
