#!/usr/bin/env bash
# Measures --compare-spef on two SPEF files of the public ISPD 2018 test 1
# design copied side by side to about a million components (an estimate of
# Steiner trees at 3 ohm and 0.15 fF a micron against one of spanning trees
# at 3.5 and 0.2, each about 189 MB), beside the timing analyser's time to
# read one of them. Usage: bench/compare_spef.sh [COPIES] [RUNS]. Needs
# hyperfine; the analyser (`sta`, Debian package opensta) is measured when it
# is there.
set -euo pipefail
source "$(dirname "$0")/public_design.sh"
copies=${1:-113}
runs=${2:-3}
bench_setup work-compare tile_def
tile_public_design "$copies"
"$velmora" --topology steiner --from-def tiled.def --lef "$lef" --spef estimate.spef \
    --rc 3,0.15 --verilog tiled.v tiled 2>/dev/null
"$velmora" --topology mst --spef reference.spef --rc 3.5,0.2 tiled
echo "SPEF: $(stat -c %s estimate.spef) and $(stat -c %s reference.spef) bytes"
hyperfine --warmup 1 --runs "$runs" --export-csv compare.csv \
    -n compare "$velmora --compare-spef estimate.spef reference.spef" >&2
/usr/bin/time -f "peak resident memory of --compare-spef: %M KiB" \
    "$velmora" --compare-spef estimate.spef reference.spef >summary.tsv
grep -E '^(nets_common|c_median|elmore_median)' summary.tsv
compare=$(awk -F, '$1 == "compare" {print $4}' compare.csv)
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "| command | median wall time |"
echo "|---|---|"
awk -v s="$compare" 'BEGIN {printf "| velmora --compare-spef (reads both) | %.2f s |\n", s}'
if command -v sta >/dev/null; then
    # The analyser reads one of them, with a library of the cells' pins made
    # from the LEF and the import's netlist.
    awk -f "$root/bench/lef_to_liberty.awk" "$lef" >t1.lib
    printf 'read_liberty t1.lib\nread_verilog tiled.v\nlink_design tiled\n' >link.tcl
    printf 'read_liberty t1.lib\nread_verilog tiled.v\nlink_design tiled\nread_spef reference.spef\n' >spef.tcl
    hyperfine --warmup 0 --runs 1 --export-csv sta.csv \
        -n link "sta -no_init -no_splash -exit link.tcl" \
        -n link-spef "sta -no_init -no_splash -exit spef.tcl" >&2
    awk -F, -v c="$compare" '$1 == "link" {l = $4} $1 == "link-spef" {s = $4}
        END {printf "| sta read_spef (one of them) | %.2f s |\n\nreading and comparing both / the analyser reading one: %.2fx\n", s - l, c / (s - l)}' sta.csv
fi
