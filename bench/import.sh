#!/usr/bin/env bash
# Benchmarks --from-def against KLayout's DEF reader on the public ISPD 2018
# test 1 design copied side by side to about a million components, on one
# machine in one invocation. Usage: bench/import.sh [COPIES] [RUNS]
# Needs hyperfine, /usr/bin/time and klayout (Debian packages hyperfine, time,
# klayout); without klayout only velmora is measured.
set -euo pipefail
source "$(dirname "$0")/public_design.sh"
copies=${1:-113}
runs=${2:-5}
bench_setup work-import tile_def
tile_public_design "$copies"
components=$(awk '$1 == "COMPONENTS" {print $2}' tiled.def)
bytes=$(stat -c %s tiled.def)
echo "input: $copies copies of ispd18_test1, $components components, $((bytes / 1000000)) MB"

import="$velmora --from-def tiled.def --lef $lef tiled"
steiner="$velmora --topology steiner --from-def tiled.def --lef $lef tiled"
klayout="klayout -b -r $root/bench/klayout_read_def.rb -rd def=tiled.def -rd lef=$lef"
commands=(-n import "$import" -n import-steiner "$steiner")
have_klayout=0
if command -v klayout >/dev/null; then
    have_klayout=1
    commands+=(-n klayout "$klayout")
fi
hyperfine --warmup 1 --runs "$runs" --export-csv times.csv "${commands[@]}" >&2

peak_kib() { /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'; }
median() { awk -F, -v name="$1" '$1 == name {print $4}' times.csv; }
import_s=$(median import)
steiner_s=$(median import-steiner)
import_kib=$(peak_kib "$import")
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "| command | median wall time | peak memory | bytes per component |"
echo "|---|---|---|---|"
awk -v s="$import_s" -v k="$import_kib" -v n="$components" \
    'BEGIN {printf "| velmora --from-def (import and stars) | %.2f s | %.1f MiB | %.0f |\n", s, k / 1024, k * 1024 / n}'
awk -v s="$steiner_s" 'BEGIN {printf "| velmora --from-def --topology steiner | %.2f s | | |\n", s}'
if [ "$have_klayout" = 1 ]; then
    klayout_s=$(median klayout)
    klayout_kib=$(peak_kib "$klayout")
    awk -v s="$klayout_s" -v k="$klayout_kib" -v n="$components" \
        'BEGIN {printf "| klayout -b, reading the DEF and LEF | %.2f s | %.1f MiB | %.0f |\n", s, k / 1024, k * 1024 / n}'
    awk -v v="$import_s" -v k="$klayout_s" -v vm="$import_kib" -v km="$klayout_kib" \
        'BEGIN {printf "\nklayout/velmora: %.1fx the wall time, %.1fx the peak memory\n", k / v, km / vm}'
fi
