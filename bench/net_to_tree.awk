# The same conversion as velmora, in plain awk, for comparison.
# Usage: awk -v circuit=NAME -f net_to_tree.awk NAME.net > NAME.tre
BEGIN {
    FS = " +"
    pin = 1
    source = 0
    printf "Circuit\t%s\n#\tpinID\ttype\tx\ty\tparentID\n\n", circuit
}
/^ / { sub(/^ +/, "") }
$1 == "NET" { printf "TREE\t%s\n", $2; next }
$1 == "ENDNET" { printf "ENDTREE \t\n\n"; next }
$1 == "Source" {
    source = pin
    printf "Pin\t%d\tsource\t%d\t%d\t0\n", pin++, int($3 * 10000.0), int($4 * 10000.0)
    next
}
$1 == "Sink" {
    printf "Pin\t%d\tsink\t%d\t%d\t%d\n", pin++, int($3 * 10000.0), int($4 * 10000.0), source
}
