# Sourced by the benchmarks that run on the public placed design: after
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
