#!/usr/bin/env bash
# velmora's parasitic estimate of the three routed designs in examples/
# (gcd45 on Nangate45, user_proj_example on gf180mcu, i2c on IHP sg13g2)
# against their extractions: Steiner trees, 1.5 fF a sink, by model (the
# default, which takes the lowest layers above the pins; calibrated with
# --calibrate on the design's own routes and extraction), estimate /
# extraction per net (C, R) and per sink (Elmore), the sinks by net size;
# then, where a real Liberty is at hand, the analyser's timing with
# velmora's SPEF against the extraction's: the worst endpoint arrival and
# the RMS of log of the endpoints' arrival ratios. Usage: bench/designs.sh
# (the timing needs `sta`).
set -euo pipefail
source "$(dirname "$0")/public_design.sh"
bench_setup work-designs
routed_designs

# "| C median [RMS] | R median | Elmore median [RMS] | Elmore RMS by net size |"
figures() {  # ESTIMATE REFERENCE
    "$velmora" --compare-spef "$1" --sink-load 1.5 "$2" >summary.txt
    "$velmora" --compare-spef "$1" --sink-load 1.5 --nets "$2" >nets.txt
    "$velmora" --compare-spef "$1" --sink-load 1.5 --sinks "$2" >sinks.txt
    awk -F'\t' '{v[$1] = $2} END {printf "| %.3f [%.3f] | %.3f | %.3f [%.3f] ",
        v["c_median"], v["c_rms_log"], v["r_median"], v["elmore_median"],
        v["elmore_rms_log"]}' summary.txt
    awk -F'\t' 'FNR == 1 {next} NR == FNR {pins[$1] = $2; next}
        $3 > 0 && $4 > 0 {
            p = pins[$1]; k = p <= 2 ? 1 : p <= 4 ? 2 : p <= 9 ? 3 : 4
            r = log($3 / $4); s[k] += r * r; n[k]++
        }
        END {for (k = 1; k <= 4; k++) printf "%s%.3f", k == 1 ? "| " : " / ",
            n[k] ? sqrt(s[k] / n[k]) : 0; print " |"}' nets.txt sinks.txt
}

echo "| design | model | C median [RMS of log] | R median | sink Elmore median [RMS of log] | Elmore RMS by net size: 2 / 3-4 / 5-9 / 10+ pins |"
echo "|---|---|---|---|---|---|"
for design in gcd45 gf180 i2c; do
    # shellcheck disable=SC2086
    "$velmora" --topology steiner --from-def "${def[$design]}" ${lefs[$design]} \
        --spef "$design-default.spef" "$design" 2>/dev/null
    printf '| %s | default ' "$design"
    figures "$design-default.spef" "${spef[$design]}"
    # shellcheck disable=SC2086
    "$velmora" --calibrate "$design.rc" --from-def "${def[$design]}" ${lefs[$design]} \
        --extracted "${spef[$design]}" --sink-load 1.5 "$design" >"$design-calibration.txt" 2>/dev/null
    layers=$(awk -F'\t' '$1 == "horizontal" {h = $2} $1 == "vertical" {v = $2}
        END {print h "," v}' "$design-calibration.txt")
    # shellcheck disable=SC2086
    "$velmora" --topology steiner --from-def "${def[$design]}" ${lefs[$design]} \
        --spef "$design-calibrated.spef" --wire-layers "$layers" --layer-rc "$design.rc" \
        "$design" 2>/dev/null
    printf '| %s | calibrated on itself ' "$design"
    figures "$design-calibrated.spef" "${spef[$design]}"
done

command -v sta >/dev/null || { echo "(no sta: no timing)"; exit 0; }
# The endpoints' arrivals ("ENDPOINT ARRIVAL", sorted) with one SPEF.
arrivals() {  # SCRIPT SPEF
    sed "s|@SPEF@|$2|" "$1" >run.tcl
    sta -no_init -no_splash -exit run.tcl </dev/null 2>/dev/null |
        awk '/\((MET|VIOLATED)\)$/ {print $1, $(NF - 2)}' | sort
}
timing() {  # DESIGN SCRIPT
    arrivals "$2" "$PWD/$1-default.spef" >estimate.arr
    arrivals "$2" "${spef[$1]}" >reference.arr
    join estimate.arr reference.arr | awk -v design="$1" '$2 > 0 && $3 > 0 {
            r = log($2 / $3); s += r * r; n++
            if ($2 > we) we = $2
            if ($3 > wr) wr = $3
        }
        END {printf "| %s | %d | %.4f | %.4f | %.4f | %.4f |\n", design, n, we, wr, we / wr,
            n ? sqrt(s / n) : 0}'
}
echo
echo "| design | endpoints | worst arrival, velmora's SPEF | with the extraction | ratio | RMS of log of the endpoints' arrival ratios |"
echo "|---|---|---|---|---|---|"
# gcd45: velmora's netlist of its DEF, the Nangate45 Liberty, a clock on its port.
"$velmora" --from-def "${def[gcd45]}" ${lefs[gcd45]} --verilog gcd45.v gcd45-netlist 2>/dev/null
zcat "$gcd/Nangate45_typ.lib.gz" >nangate45.lib
cat >gcd45.tcl <<'TCL'
read_liberty nangate45.lib
read_verilog gcd45.v
link_design gcd
read_spef @SPEF@
create_clock -name clk -period 5 [get_ports clk]
set_input_delay 0 -clock clk [delete_from_list [all_inputs] [get_ports clk]]
set_output_delay 0 -clock clk [all_outputs]
report_checks -path_delay max -format end -group_count 100000 -endpoint_count 1 -digits 5
TCL
timing gcd45 gcd45.tcl
# i2c: its own netlist, the sg13g2 Liberty and its SDC (the IO pads have no
# Liberty here: their constraints fail, the core's stand).
zcat "$ihp/i2c.v.gz" >i2c.v
zcat "$ihp/sg13g2_stdcell_typ_1p20V_25C.lib.gz" >sg13g2.lib
cat >i2c.tcl <<TCL
read_liberty sg13g2.lib
read_verilog i2c.v
link_design I2cGpioExpanderTop
read_sdc $ihp/i2c.sdc
read_spef @SPEF@
report_checks -path_delay max -format end -group_count 100000 -endpoint_count 1 -digits 5
TCL
timing i2c i2c.tcl
