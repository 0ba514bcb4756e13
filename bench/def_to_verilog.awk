# The netlist of an imported design without top-level pins: its components
# from the DEF (first file) and its nets from the net file (second file), for
# a timing analyser to read its SPEF (bench/spef.sh).
FNR == NR && $1 == "COMPONENTS" { inComponents = 1; next }
FNR == NR && $1 == "END" && $2 == "COMPONENTS" { inComponents = 0; next }
FNR == NR { if (inComponents && $1 == "-") { macro[$2] = $3; order[++count] = $2 } next }
$1 == "NET" { net = $2; nets[++netCount] = net }
$1 == "Source" || $1 == "Sink" {
    slash = index($2, "/")
    instance = substr($2, 1, slash - 1)
    connection[instance] = connection[instance] (connection[instance] == "" ? "" : ", ") "." substr($2, slash + 1) "(" net ")"
}
END {
    print "module t1 ();"
    for (i = 1; i <= netCount; ++i) print "  wire " nets[i] ";"
    for (i = 1; i <= count; ++i) print "  " macro[order[i]] " " order[i] " (" connection[order[i]] ");"
    print "endmodule"
}
