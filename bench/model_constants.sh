#!/usr/bin/env bash
# The two default constants of the capacitance model (the factor on each
# layer's capacitance to the substrate, the factor on the coupling where
# other nets' wire runs beside), fitted on the three routed designs of
# examples/ (gcd45 on Nangate45, user_proj_example on gf180mcu, i2c on IHP
# sg13g2) against their extractions: the minimum of the RMS of log of
# estimate / extraction over the nets, on all three and on each two with
# the third held out. Each net's two terms come from two estimates, one
# with each term alone (a layer file of ground-scale and coupling lines).
# Usage: bench/model_constants.sh
set -euo pipefail
source "$(dirname "$0")/public_design.sh"
bench_setup work-constants
routed_designs
declare -A layers=([gcd45]="metal3,metal2" [gf180]="Metal3,Metal2" [i2c]="Metal3,Metal2")

# A tiny ground term keeps every net's estimate above 0; it is taken out below.
printf 'ground-scale 1\ncoupling 0\n' >ground.rc
printf 'ground-scale 0.000001\ncoupling 1\n' >coupling.rc
for design in gcd45 gf180 i2c; do
    for term in ground coupling; do
        # shellcheck disable=SC2086
        "$velmora" --topology steiner --from-def "${def[$design]}" ${lefs[$design]} \
            --wire-layers "${layers[$design]}" --layer-rc $term.rc --spef "$design-$term.spef" \
            "$design" 2>/dev/null
        "$velmora" --compare-spef "$design-$term.spef" --nets "${spef[$design]}" >"$design-$term.nets"
    done
    # "DESIGN GROUND COUPLING EXTRACTED" a net.
    awk -v d="$design" -F'\t' 'FNR == 1 {next} NR == FNR {g[$1] = $3; next}
        ($1 in g) && $4 > 0 {print d, g[$1], $3 - 1e-6 * g[$1], $4}' \
        "$design-ground.nets" "$design-coupling.nets"
done >terms.txt

# Gauss-Newton on the log ratios, each factor kept at least 0; the figures
# of the designs named in `judge` with the factors fitted on those in `fit`.
fit() {  # FIT JUDGE LABEL
    awk -v fit="$1" -v judge="$2" -v label="$3" '
        {d[NR] = $1; g[NR] = $2; k[NR] = $3; y[NR] = $4}
        END {
            a = 1; b = 1
            for (it = 0; it < 60; it++) {
                saa = sab = sbb = ra = rb = 0
                for (i = 1; i <= NR; i++) {
                    if (index(" " fit " ", " " d[i] " ") == 0) continue
                    p = a * g[i] + b * k[i]; if (p <= 0) continue
                    r = log(p / y[i]); ja = g[i] / p; jb = k[i] / p
                    saa += ja * ja; sab += ja * jb; sbb += jb * jb; ra -= ja * r; rb -= jb * r
                }
                det = saa * sbb - sab * sab; if (det == 0) break
                a += (ra * sbb - rb * sab) / det; b += (saa * rb - sab * ra) / det
                if (a < 0) a = 0; if (b < 0) b = 0
            }
            n = split(judge, names, " ")
            printf "| %s | %.3f | %.3f |", label, a, b
            for (j = 1; j <= n; j++) {
                m = 0; s = 0; delete q
                for (i = 1; i <= NR; i++) if (d[i] == names[j]) {
                    q[++m] = (a * g[i] + b * k[i]) / y[i]; s += log(q[m]) ^ 2
                }
                for (u = 2; u <= m; u++) {  # insertion sort, for the median
                    v = q[u]; for (w = u - 1; w >= 1 && q[w] > v; w--) q[w + 1] = q[w]; q[w + 1] = v
                }
                printf " %s %.3f [%.3f] |", names[j], q[int((m + 1) / 2)], sqrt(s / m)
            }
            print ""
        }' terms.txt
}
echo "| fitted on | ground factor | coupling factor | C median [RMS of log] on the designs judged |"
echo "|---|---|---|---|"
fit "gcd45 gf180 i2c" "gcd45 gf180 i2c" "all three"
fit "gf180 i2c" "gcd45" "gf180, i2c: gcd45 held out"
fit "gcd45 i2c" "gf180" "gcd45, i2c: gf180 held out"
fit "gcd45 gf180" "i2c" "gcd45, gf180: i2c held out"
