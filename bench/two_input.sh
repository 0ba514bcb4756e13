#!/usr/bin/env bash
# Benchmarks `velmora --two-input` on generated netlists of 250,000 and
# 1,000,000 gates (fan-in 2 to 12, mixed letter case, 2% flip-flops) against
# Berkeley ABC's read_bench, strash and write_bench on the same netlist, and
# one AND of 1,000,000 inputs; then checks the shipped examples' rewrites with
# ABC's own equivalence checkers (cec, and dsec for sequential ones). Prints
# the README's table. Usage: bench/two_input.sh [RUNS]
# Needs hyperfine, /usr/bin/time and berkeley-abc (Debian packages hyperfine,
# time and berkeley-abc; installed here where missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-3}
work=$root/bench/work-two-input
build=$root/build-bench

if ! command -v berkeley-abc >/dev/null; then
    apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y berkeley-abc >/dev/null
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target velmora generate_bench -j "$(nproc)" >/dev/null
velmora=$build/velmora

rm -rf "$work"
mkdir -p "$work"
cd "$work"
for gates in 250000 1000000; do
    "$build/generate_bench" "$gates" 1 wide >"g$gates.bench"
    # ABC reads gate types in upper case only; the signal names are upper case already.
    tr 'a-z' 'A-Z' <"g$gates.bench" >"g$gates.abc.bench"
done
{
    echo "OUTPUT(y)"
    printf 'y = AND(i0'
    for ((i = 1; i < 1000000; ++i)); do printf ', i%d' "$i"; done
    echo ')'
    for ((i = 0; i < 1000000; ++i)); do echo "INPUT(i$i)"; done
} >wide.bench

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'; }

echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo
echo "| netlist | input | command | median wall time | peak memory | bytes per input byte |"
echo "|---|---|---|---|---|---|"
for gates in 250000 1000000 wide; do
    file=g$gates.bench
    [ "$gates" = wide ] && file=wide.bench
    bytes=$(stat -c %s "$file")
    commands=(-n plain "$velmora --two-input $file" -n verify "$velmora --two-input --verify $file")
    if [ "$gates" != wide ]; then
        commands+=(-n abc "berkeley-abc -c 'read_bench g$gates.abc.bench; strash; write_bench abc-$gates.bench'")
    fi
    hyperfine -N --warmup 0 --runs "$runs" --output=null --export-csv "times-$gates.csv" "${commands[@]}" >&2
    for name in plain verify abc; do
        seconds=$(awk -F, -v k="$name" '$1 == k {print $4}' "times-$gates.csv")
        [ -z "$seconds" ] && continue
        case $name in
            plain) kib=$(peak_kib "$velmora" --two-input "$file") ;;
            verify) kib=$(peak_kib "$velmora" --two-input --verify "$file") ;;
            abc) kib=$(peak_kib berkeley-abc -c "read_bench g$gates.abc.bench; strash; write_bench abc-$gates.bench") ;;
        esac
        awk -v g="$gates" -v b="$bytes" -v n="$name" -v s="$seconds" -v k="$kib" 'BEGIN {
            printf "| %s | %.1f MB | %s | %.2f s | %.0f MiB | %.1f |\n", g, b / 1e6, n, s, k / 1024, k * 1024 / b }'
    done
    if [ "$gates" != wide ]; then
        awk -F, '$1 == "verify" {v = $4} $1 == "abc" {a = $4} END {
            printf "| | | ABC / velmora --verify | %.1fx | | |\n", a / v }' "times-$gates.csv"
    fi
done

echo
echo "ABC's own equivalence check of the shipped examples' rewrites:"
for example in "$root"/examples/iscas/*.bench; do
    name=$(basename "$example" .bench)
    "$velmora" --two-input "$example" >"$name-2.bench"
    check=cec
    grep -qi 'DFF' "$example" && check=dsec
    printf '%s (%s): ' "$name" "$check"
    berkeley-abc -c "$check $example $name-2.bench" | grep -E 'equivalent|NOT' | tail -1
done
