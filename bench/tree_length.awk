# Total rectilinear wirelength of a tree file: every node's distance to its
# parent, per net (branch points may come after the pins that hang from them).
# Prints the total, the number of nets and of branch points.
BEGIN { FS = "\t" }
$1 == "TREE" { n = 0; delete x; delete y; delete parent; delete order }
$1 == "Pin" {
    x[$2] = $4; y[$2] = $5; parent[$2] = $6; order[++n] = $2
    if ($3 == "steiner") branch++
}
$1 == "ENDTREE " {
    nets++
    for (i = 1; i <= n; i++) {
        v = order[i]; p = parent[v]
        if (p == 0) continue
        dx = x[v] - x[p]; dy = y[v] - y[p]
        total += (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy)
    }
}
END { printf "%.0f %d %d\n", total, nets, branch }
