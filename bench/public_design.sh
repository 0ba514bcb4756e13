# Sourced by the benchmarks that run on the public placed design: after
# `routed_designs` sets, by design (gcd45, gf180, i2c), the three routed
# designs of examples/: def, spef (the extraction), lefs (--lef options),
# gcd, gf and ihp their folders.
# `bench_setup WORK TARGET...`, velmora and the TARGETs are built in
# build-bench, the shell is in the fresh folder bench/WORK, and $root,
# $build, $velmora, $designs and $lef are set. `tile_public_design COPIES`
# writes the design copied side by side COPIES times to tiled.def.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-bench
designs=$root/examples/public-design
lef=$designs/ispd18_test1.input.lef
velmora=$build/velmora

bench_setup() {
    local work=$root/bench/$1
    shift
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
    cmake --build "$build" --target velmora "$@" -j "$(nproc)" >/dev/null
    rm -rf "$work"
    mkdir -p "$work"
    cd "$work"
}

tile_public_design() {
    "$build/tile_def" "$designs/ispd18_test1.input.def" "$1" >tiled.def
}

routed_designs() {
    local examples=$root/examples
    gcd=$examples/routed-gcd45
    gf=$examples/gf180-user-proj
    ihp=$examples/ihp-i2c
    declare -gA def spef lefs
    def[gcd45]=$gcd/gcd45.def
    spef[gcd45]=$gcd/gcd45.extracted.spef
    lefs[gcd45]="--lef $examples/public-design/Nangate45.lef"
    def[gf180]=$gf/user_proj_example.def.gz
    spef[gf180]=$gf/user_proj_example.spef.gz
    lefs[gf180]="--lef $gf/gf180mcu_5LM_1TM_9K_7t_tech.lef.gz --lef $gf/gf180mcu_5LM_1TM_9K_7t_sc.lef.gz"
    def[i2c]=$ihp/i2c.def.gz
    spef[i2c]=$ihp/i2c.spef.gz
    lefs[i2c]="--lef $ihp/sg13g2_tech.lef.gz --lef $ihp/sg13g2_stdcell.lef.gz --lef $ihp/sg13g2_io.lef.gz"
    lefs[i2c]+=" --lef $ihp/bondpad_70x70.lef --lef $ihp/I2cDeviceCtrl.lef"
}
