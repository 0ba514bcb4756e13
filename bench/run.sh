#!/usr/bin/env bash
# Benchmarks velmora against a plain copy of its input and an awk version of the
# same conversion, on one machine in one invocation (hyperfine runs three
# times: the 1x input with RUNS runs each, the 4x input and the netlist
# rewrite with 3). Usage: bench/run.sh [NETS] [RUNS]
# Needs hyperfine and /usr/bin/time (Debian packages hyperfine and time).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
nets=${1:-2200000}
runs=${2:-5}
work=$root/bench/work
build=$root/build-bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" --target velmora generate_net generate_bench -j "$(nproc)" >/dev/null
velmora=$build/velmora

rm -rf "$work"
mkdir -p "$work/DATA/big" "$work/DATA/big4"
echo "generating $nets nets and $((4 * nets)) nets..."
"$build/generate_net" "$nets" 1 >"$work/DATA/big/big.net"
"$build/generate_net" "$((4 * nets))" 1 >"$work/DATA/big4/big4.net"
input=$work/DATA/big/big.net
bytes=$(stat -c %s "$input")
bytes4=$(stat -c %s "$work/DATA/big4/big4.net")

cd "$work"
copy="dd if=$input of=$work/copy.net bs=1M status=none"
awk_cmd="awk -v circuit=big -f $root/bench/net_to_tree.awk $input > $work/awk.tre"
velmora_cmd="$velmora big"
check_cmd="$velmora --check big"
single_cmd="$velmora --jobs 1 big"

echo "checking that awk and velmora agree..."
eval "$awk_cmd"
$velmora_cmd
cmp "$work/awk.tre" "$work/DATA/big/big.tre"

hyperfine --warmup 1 --runs "$runs" --export-csv "$work/times.csv" \
    -n copy "$copy" -n awk "$awk_cmd" -n velmora "$velmora_cmd" -n single "$single_cmd" \
    -n check "$check_cmd" >&2

hyperfine --warmup 1 --runs 3 --export-csv "$work/times4.csv" \
    -n copy4 "dd if=$work/DATA/big4/big4.net of=$work/copy4.net bs=1M status=none" \
    -n velmora4 "$velmora big4" >&2

peak_kib() { /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'; }
copy_kib=$(peak_kib "$copy")
awk_kib=$(peak_kib "$awk_cmd")
velmora_kib=$(peak_kib "$velmora_cmd")
check_kib=$(peak_kib "$check_cmd")
single_kib=$(peak_kib "$single_cmd")
velmora4_kib=$(peak_kib "$velmora big4")

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max
column() { awk -F, -v name="$1" -v col="$2" '$1 == name {print $col}' "$work/times.csv" "$work/times4.csv"; }
for name in copy awk velmora single check copy4 velmora4; do
    eval "${name}_s=\$(column $name 4) ${name}_user=\$(column $name 5) ${name}_sys=\$(column $name 6)"
done

echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "input: $nets nets, $((bytes / 1000000)) MB; 4x input: $((bytes4 / 1000000)) MB"
echo
awk -v b="$bytes" -v b4="$bytes4" -v c="$copy_s" -v a="$awk_s" -v v="$velmora_s" \
    -v c4="$copy4_s" -v v4="$velmora4_s" -v ck="$copy_kib" -v ak="$awk_kib" -v vk="$velmora_kib" \
    -v vk4="$velmora4_kib" -v cu="$copy_user" -v cs="$copy_sys" -v au="$awk_user" -v as="$awk_sys" \
    -v vu="$velmora_user" -v vs="$velmora_sys" -v c4u="$copy4_user" -v c4s="$copy4_sys" \
    -v v4u="$velmora4_user" -v v4s="$velmora4_sys" \
    -v k="$check_s" -v ku="$check_user" -v ks="$check_sys" -v kk="$check_kib" \
    -v o="$single_s" -v ou="$single_user" -v os="$single_sys" -v ok="$single_kib" 'BEGIN {
    print "| command | median wall time | MB/s of input | mean user / system CPU | peak memory |"
    print "|---|---|---|---|---|"
    printf "| copy (dd bs=1M) | %.3f s | %.0f | %.3f / %.3f s | %.1f MiB |\n", c, b / c / 1e6, cu, cs, ck / 1024
    printf "| awk | %.3f s | %.0f | %.3f / %.3f s | %.1f MiB |\n", a, b / a / 1e6, au, as, ak / 1024
    printf "| velmora (all cores) | %.3f s | %.0f | %.3f / %.3f s | %.1f MiB |\n", v, b / v / 1e6, vu, vs, vk / 1024
    printf "| velmora --jobs 1 | %.3f s | %.0f | %.3f / %.3f s | %.1f MiB |\n", o, b / o / 1e6, ou, os, ok / 1024
    printf "| velmora --check | %.3f s | %.0f | %.3f / %.3f s | %.1f MiB |\n", k, b / k / 1e6, ku, ks, kk / 1024
    printf "| copy, 4x input | %.3f s | %.0f | %.3f / %.3f s | |\n", c4, b4 / c4 / 1e6, c4u, c4s
    printf "| velmora (all cores), 4x input | %.3f s | %.0f | %.3f / %.3f s | %.1f MiB |\n", v4, b4 / v4 / 1e6, v4u, v4s, vk4 / 1024
    print ""
    printf "velmora/copy: %.2fx   awk/velmora: %.1fx   check/velmora: %.2fx\n", v / c, a / v, k / v
    printf "4x/1x: wall time velmora %.2fx, copy %.2fx; velmora user CPU %.2fx\n", v4 / v, c4 / c, v4u / vu
}'

# The netlist rewrite on a synthetic circuit the size of the largest ISCAS-89 ones.
"$build/generate_bench" 25000 1 >"$work/s25k.bench"
hyperfine --warmup 1 --runs 3 --export-csv "$work/times-bench.csv" \
    -n two-input "$velmora --two-input $work/s25k.bench > /dev/null" \
    -n two-input-verify "$velmora --two-input --verify $work/s25k.bench > /dev/null 2>&1" >&2
awk -F, 'NR > 1 {printf "%s on 25,000 gates: %.3f s median\n", $1, $4}' "$work/times-bench.csv"
