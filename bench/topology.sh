#!/usr/bin/env bash
# Benchmarks --topology against the star on two generated circuits (the
# random mix of the main benchmark and the pin counts of a placed circuit),
# mst and steiner on one net of 10^4, 10^5 and 10^6 pins, --report on the
# steiner trees against building them, the exact trees of 4 to 9 pins by
# table and by the subset programme, and peak memory per thread. Prints the
# README's tables. Usage: bench/topology.sh [NETS] [RUNS]
# With BEFORE=/path/to/an/older/velmora, its total wirelength and time per
# kind are printed beside (the same trees must not get longer).
# Needs hyperfine and /usr/bin/time (Debian packages hyperfine and time).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
nets=${1:-400000}
runs=${2:-3}
work=$root/bench/work-topology
build=$root/build-bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target velmora generate_net small_nets -j "$(nproc)" >/dev/null
velmora=$build/velmora
kinds="star mst pd:0.3 steiner"

rm -rf "$work"
for circuit in random placed; do
    mkdir -p "$work/DATA/$circuit"
    "$build/generate_net" "$nets" 7 "$circuit" >"$work/DATA/$circuit/$circuit.net"
done
for pins in 10000 100000 1000000; do
    mkdir -p "$work/DATA/one$pins"
    "$build/generate_net" "$pins" 7 one >"$work/DATA/one$pins/one$pins.net"
done
cd "$work"

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'; }

echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
for circuit in random placed; do
    echo
    echo "$circuit: $nets nets, $(($(stat -c %s "DATA/$circuit/$circuit.net") / 1000000)) MB"
    commands=()
    for kind in $kinds; do commands+=(-n "$kind" "$velmora --topology $kind $circuit"); done
    if [ -n "${BEFORE:-}" ]; then
        for kind in $kinds; do commands+=(-n "before $kind" "$BEFORE --topology $kind $circuit"); done
    fi
    hyperfine -N --warmup 1 --runs "$runs" --export-csv "times-$circuit.csv" "${commands[@]}" >&2
    echo "| kind | total wirelength | / star | branch points | median wall time | time / star | peak memory | before: wirelength, time |"
    echo "|---|---|---|---|---|---|---|---|"
    for kind in $kinds; do
        "$velmora" --topology "$kind" "$circuit"
        read -r length _ branch < <(awk -f "$root/bench/tree_length.awk" "DATA/$circuit/$circuit.tre")
        [ "$kind" = star ] && star_length=$length
        seconds=$(awk -F, -v k="$kind" '$1 == k {print $4}' "times-$circuit.csv")
        [ "$kind" = star ] && star_seconds=$seconds
        kib=$(peak_kib "$velmora" --topology "$kind" "$circuit")
        before="-"
        if [ -n "${BEFORE:-}" ]; then
            "$BEFORE" --topology "$kind" "$circuit"
            read -r old_length _ _ < <(awk -f "$root/bench/tree_length.awk" "DATA/$circuit/$circuit.tre")
            old_seconds=$(awk -F, -v k="before $kind" '$1 == k {print $4}' "times-$circuit.csv")
            before=$(awk -v l="$old_length" -v s="$old_seconds" 'BEGIN { printf "%.0f, %.3f s", l, s }')
        fi
        awk -v k="$kind" -v l="$length" -v sl="$star_length" -v b="$branch" -v s="$seconds" \
            -v ss="$star_seconds" -v m="$kib" -v before="$before" 'BEGIN {
            printf "| %s | %.0f | %.4f | %d | %.3f s | %.2fx | %.1f MiB | %s |\n", k, l, l / sl, b, s, s / ss, m / 1024, before }'
    done
done

echo
echo "Peak memory per thread on placed (the growth from --jobs 1 to --jobs $(nproc)):"
echo "| kind | --jobs 1 | --jobs $(nproc) | per added thread |"
echo "|---|---|---|---|"
for kind in mst steiner; do
    one=$(peak_kib "$velmora" --jobs 1 --topology "$kind" placed)
    all=$(peak_kib "$velmora" --jobs "$(nproc)" --topology "$kind" placed)
    awk -v k="$kind" -v a="$one" -v b="$all" -v n="$(nproc)" 'BEGIN {
        printf "| %s | %.1f MiB | %.1f MiB | %.1f MiB |\n", k, a / 1024, b / 1024, (n > 1 ? (b - a) / (n - 1) / 1024 : 0) }'
done

echo
echo "Exact trees per net, table lookup against the subset programme (20000 random nets a size):"
"$build/small_nets" 20000

echo
echo "--report --nets on the steiner trees of random, against building them:"
"$velmora" --topology steiner random
hyperfine --warmup 1 --runs "$runs" --export-csv times-report.csv \
    -n build "$velmora --topology steiner random" \
    -n report "$velmora --report --nets random > /dev/null" >&2
build_s=$(awk -F, '$1 == "build" {print $4}' times-report.csv)
report_s=$(awk -F, '$1 == "report" {print $4}' times-report.csv)
report_kib=$(peak_kib "$velmora" --report --nets random)
awk -v b="$build_s" -v r="$report_s" -v m="$report_kib" 'BEGIN {
    printf "build %.3f s, report %.3f s: report/build %.2fx; report peak memory %.1f MiB\n", b, r, r / b, m / 1024 }'

echo
echo "One net, --jobs 1:"
echo "| pins | kind | wall time | peak memory | bytes per pin |"
echo "|---|---|---|---|---|"
for pins in 10000 100000 1000000; do
    for kind in mst steiner; do
        start=$(date +%s.%N)
        kib=$(peak_kib "$velmora" --jobs 1 --topology "$kind" "one$pins")
        end=$(date +%s.%N)
        awk -v p="$pins" -v k="$kind" -v s="$start" -v e="$end" -v m="$kib" 'BEGIN {
            printf "| %d | %s | %.2f s | %.1f MiB | %.0f |\n", p, k, e - s, m / 1024, m * 1024 / p }'
    done
done
