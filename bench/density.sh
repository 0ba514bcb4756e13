#!/usr/bin/env bash
# What counting the coupling to other nets' wire costs an import with
# --spef --wire-layers: the routed 45 nm design of examples/routed-gcd45
# copied side by side (its top-level pins left out, which the copies cannot
# share), imported with the default model (two more passes over the trees
# for their density) and with "coupling 0" (none). Usage:
# bench/density.sh [COPIES] [RUNS]. Needs hyperfine.
set -euo pipefail
source "$(dirname "$0")/public_design.sh"
copies=${1:-400}
runs=${2:-5}
bench_setup work-density tile_def
"$build/tile_def" "$root/examples/routed-gcd45/gcd45.def" "$copies" |
    sed 's/( PIN [^)]* )//g' >tiled.def
printf 'coupling 0\n' >none.rc
nangate=$root/examples/public-design/Nangate45.lef
import="$velmora --topology steiner --from-def tiled.def --lef $nangate --spef tiled.spef"
import+=" --wire-layers metal3,metal2"
hyperfine --warmup 1 --runs "$runs" --export-csv times.csv \
    -n without "$import --layer-rc none.rc tiled" -n with "$import tiled" >&2
median() { awk -F, -v name="$1" '$1 == name {print $4}' times.csv; }
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $copies copies: $(grep -c '^- ' tiled.def) components and nets"
awk -v a="$(median without)" -v b="$(median with)" 'BEGIN {
    printf "| import with --spef | %.2f s without coupling | %.2f s with it | %.2fx |\n", a, b, b / a}'
for rc in none.rc ""; do
    # shellcheck disable=SC2086 # $import is a command line, split on purpose
    /usr/bin/time -v $import ${rc:+--layer-rc $rc} tiled 2>&1 >/dev/null |
        awk -v m="${rc:-with coupling}" '/Maximum resident/ {printf "peak memory, %s: %d MB\n", m, $NF / 1024}'
done
