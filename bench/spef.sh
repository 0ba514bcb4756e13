#!/usr/bin/env bash
# Measures what --spef adds to an import with Steiner trees, on the public
# ISPD 2018 test 1 design copied side by side to about a million components,
# and the timing analyser's own time to read the SPEF of the public design
# itself. Usage: bench/spef.sh [COPIES] [RUNS]. Needs hyperfine; the analyser
# (`sta`, Debian package opensta) is measured when it is there.
set -euo pipefail
source "$(dirname "$0")/public_design.sh"
copies=${1:-113}
runs=${2:-5}
bench_setup work-spef tile_def
tile_public_design "$copies"
components=$(awk '$1 == "COMPONENTS" {print $2}' tiled.def)
echo "input: $copies copies of ispd18_test1, $components components"

steiner="$velmora --topology steiner --from-def tiled.def --lef $lef tiled"
spef="$velmora --topology steiner --from-def tiled.def --lef $lef --spef tiled.spef --rc 3,0.15 tiled"
hyperfine --warmup 1 --runs "$runs" --export-csv times.csv \
    -n steiner "$steiner" -n steiner-spef "$spef" >&2
median() { awk -F, -v name="$1" '$1 == name {print $4}' times.csv; }
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "| command | median wall time |"
echo "|---|---|"
awk -v s="$(median steiner)" 'BEGIN {printf "| --from-def --topology steiner | %.2f s |\n", s}'
awk -v s="$(median steiner-spef)" 'BEGIN {printf "| the same with --spef | %.2f s |\n", s}'
awk -v a="$(median steiner)" -v b="$(median steiner-spef)" \
    'BEGIN {printf "\nwith --spef / without: %.2fx\n", b / a}'
echo "SPEF: $(stat -c %s tiled.spef) bytes"

if command -v sta >/dev/null; then
    # The analyser reads the public design's SPEF, with a library of its
    # cells' pins and a netlist of its components (made here from the LEF,
    # the DEF by the import itself).
    "$velmora" --topology steiner --from-def "$designs/ispd18_test1.input.def" --lef "$lef" \
        --spef t1.spef --rc 3,0.15 --verilog t1.v t1 2>/dev/null
    awk -f "$root/bench/lef_to_liberty.awk" "$lef" >t1.lib
    printf 'read_liberty t1.lib\nread_verilog t1.v\nlink_design ispd18_test1\n' >link.tcl
    printf 'read_liberty t1.lib\nread_verilog t1.v\nlink_design ispd18_test1\nread_spef t1.spef\n' >spef.tcl
    hyperfine --warmup 1 --runs "$runs" --export-csv sta.csv \
        -n link "sta -no_init -no_splash -exit link.tcl" \
        -n link-spef "sta -no_init -no_splash -exit spef.tcl" >&2
    awk -F, '$1 == "link" {l = $4} $1 == "link-spef" {s = $4}
        END {printf "sta: reading the public design'"'"'s SPEF (%d nets) takes %.3f s\n", 3153, s - l}' sta.csv
fi
