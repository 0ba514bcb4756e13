/*
 * Supplies the two fixed texts the command line prints about itself, the help and the version, and
 * leaves the printing to the caller. The help is put together at run time from a synopsis obtained
 * through usageSynopsis() and one long literal, so it is returned as an owning string. The version
 * line is complete at compile time, so a view of it is enough. Neither function takes input or
 * keeps state, so they can be called in any order and any number of times. The version comes from
 * the build: without VELMORA_VERSION the #error stops compilation at once with a clear message,
 * before the macro's use further down could fail.
 */
#include "usage.h"

#include "options.h"

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION must be defined by the build"
#endif

// The literal starts right after the opening parenthesis, with no line break of its own, so any
// gap between synopsis and description has to come from the end of usageSynopsis(). Being a raw
// string, it prints spaces, line breaks and backslashes exactly as typed: a.b\[1\] needs no
// doubled backslashes, and indenting the text to match the code would shift the output. A closing
// parenthesis directly followed by a double quote would end the literal early, so new text must
// avoid that pair. Limits here are plain words to be kept in step by hand; the window's
// 214748.3647, times 10000, is 2147483647, the largest 32-bit signed integer.
std::string helpText() {
    return usageSynopsis() +
           R"(Convert the net file ./DATA/NAME/NAME.net into the tree file ./DATA/NAME/NAME.tre.

Net file: one record per line, words separated by spaces.
  NET name            a net begins
  Source name x y     the net's source pin
  Sink name x y       a sink pin
  ENDNET              the net ends
  Other lines are ignored. Coordinates are real numbers. Lines end with LF,
  CR LF or CR; a UTF-8 byte-order mark at the start is skipped.

Tree file: tab-separated, every pin numbered from 1 in file order.
  Circuit NAME, a column header and an empty line, then per net:
  TREE name
  Pin <id> source <x> <y> 0
  Pin <id> sink <x> <y> <parent id>
  ENDTREE             (followed by a space and a tab), then an empty line
  Coordinates are multiplied by 10000 and truncated to integers.

The tree file is replaced whole, or left as it was when the conversion fails.
A symbolic link in its place is followed and kept; a FIFO or character device
there is written in place.

Options come before NAME or FILE, in any order, also as --option=VALUE; a
repeated option keeps its last value; -- ends them.
  --jobs N NAME       convert on N threads (default: one per core); the
                      tree is the same for every N
  --topology KIND     build every net's tree as KIND: star (the default),
                      mst (rectilinear minimum spanning tree), pd:ALPHA
                      (Prim-Dijkstra, ALPHA from 0 to 1), steiner
                      (rectilinear Steiner, minimal up to nine pins, branch
                      points numbered -(first pin of the net + j)) or
                      shallow:EPS (Steiner, every sink's path at most
                      1 + EPS times its distance from the source); nets
                      must be well formed; memory: about that of two
                      threads' batches, plus some 100 KB a thread
  --input FILE        read FILE ("-": standard input) instead of the net
                      file (the tree file for --draw and --report; --draw
                      needs a file it can read twice, not "-")
  --output FILE       write the tree to FILE ("-": standard output) instead
                      of ./DATA/NAME/NAME.tre; NAME still names the circuit
  --check NAME        report every structural fault of the net file, one
                      line each: ./DATA/NAME/NAME.net:LINE: MESSAGE
  --draw NAME         write an SVG picture of ./DATA/NAME/NAME.tre to
                      standard output (at most 20000 nets and 200000 pins);
                      --net NETNAME, repeatable, draws only those nets
  --two-input FILE    write the .bench netlist FILE ("-": standard input)
                      with every gate of more than two inputs rewritten
                      into two-input gates; --verify (before or after FILE)
                      first proves the result equivalent
  --from-def DEF      read the placed design DEF with its cell library
  --lef LEF           (--lef, repeatable: technology and cell LEF files),
                      write ./DATA/NAME/NAME.net (making the folder) and
                      convert it; both files are replaced together
  --from-bookshelf AUX  the same from the Bookshelf files (.nodes, .nets,
                      .pl) that AUX names
  --spef FILE         also write the trees' wire parasitics to FILE ("-":
                      standard output) as SPEF, replaced with the tree;
                      needs --rc R,C (ohms and femtofarads per net-file
                      unit of wire: a micron for imports) or, with
                      --from-def, --wire-layers HLAYER,VLAYER (the LEF
                      layers' RPERSQ, CPERSQDIST, EDGECAPACITANCE, WIDTH;
                      else their geometry); --from-def without either
                      takes the lowest layers above the pins'
  --rc R,C[,CSINK[,RDRIVER]]  the wire's ohms and femtofarads per net-file
                      unit (a micron for imports; kilohms or picofarads are
                      warned of), for --spef (R,C) and --report (a sink's
                      load in fF and the driver's ohms too)
  --wire-layers HLAYER,VLAYER  the LEF's routing layers of the horizontal
                      and the vertical wire, with the vias from each pin's
                      layer and at every bend: for --spef with --from-def,
                      the layered --report and --calibrate
  --layer-rc FILE     a layer file (see velmora(5); --calibrate writes one)
                      whose values complete or override the LEF's
  --verilog FILE      with --from-def: also write the design's netlist
                      ("-": standard output), named as its SPEF names it,
                      for a timing analyser; replaced with the tree
  --report NAME       print the figures of ./DATA/NAME/NAME.tre: a summary
                      of KEY<TAB>VALUE lines, or with --nets one TSV line a
                      net (net pins branch_points wirelength hpwl radius),
                      or with --sinks one a sink named from the net file
                      (net pin path_length); lengths in net-file units;
                      --rc R,C[,CSINK[,RDRIVER]] adds the Elmore delay in
                      ps (ohm and fF per net-file unit of wire, fF, ohm;
                      an ohm times a fF is 0.001 ps); --net NETNAME,
                      repeatable, reports only those nets; --input FILE
                      reads FILE ("-": standard input) instead; with
                      --wire-layers H,V, --from-def DEF and --lef LEF (the
                      design NAME was imported from) the delays of the wire
                      on its layers with its vias, as its SPEF gives them,
                      each sink carrying --sink-load FF
  --net NETNAME       (repeatable) only this net, for --draw, --report and
                      --compare-spef: as the DEF writes it, or without its
                      escapes as an analyser prints it (a.b[1] for a.b\[1\])
  --window X0,Y0,X1,Y1  with --draw: only the nets that cross the window,
                      corners in net-file units from -214748.3647 to
                      214748.3647, drawn to the window's scale
  --nets, --sinks     with --report or --compare-spef: a TSV line a net, or
                      a sink, instead of the summary
  --sink-load FF      femtofarads on every sink for the delays of
                      --compare-spef, --calibrate and the layered --report
  --compare-spef ESTIMATE REFERENCE  compare two SPEF files (an estimate
                      and an extraction) net by net and sink by sink: a
                      summary of KEY<TAB>VALUE lines (each net's C and R,
                      each sink's Elmore delay: ratios estimate/reference,
                      their median, p10, p90, RMS of log, correlation of
                      logs), or --nets / --sinks as TSV; --net NETNAME
                      limits; --sink-load FF on every sink for the delays;
                      with --draw, an SVG of the three scatter plots (C, R,
                      delay: estimate against reference) on standard output
  --calibrate OUT     with --from-def ROUTED.def --lef LEF: fit the
                      estimate's layer values to the routed wires of the
                      DEF (and, with --extracted SPEF, to its extraction)
                      for the trees of NAME, imported from that DEF; write
                      them to the layer file OUT and print the fit's quality
  --extracted SPEF    with --calibrate: the routed design's extraction, to
                      which the layers' values and, on NAME's trees, the
                      estimate's capacitance model are fitted (a regular
                      file: it is read three times)
  --verify            with --two-input: prove the rewritten netlist
                      equivalent first
  -h, --help          show this help and exit
  --version           show the version and exit

Exit status:
  0  the tree file was written; no findings; the netlist was rewritten;
     the SPEF files were compared; the layer file was calibrated
  1  a usage error: no circuit name, no FILE or a second one, a bad N,
     an option after NAME, a word after an import's NAME, a NAME with a
     "/" or that is "." or "..", an unknown option, options that do not
     go together, --from-def without --lef, --spef without wire values
  2  the conversion failed: the net file is missing or unreadable, a
     coordinate is out of range, a word is too long, or the tree file
     could not be written; a netlist that cannot be read or is not sound;
     a design or tree file that cannot be read or has a fault (named with
     its file and line); a picture that cannot be drawn
  3  --check found faults; --verify found a difference
)";
}

// The compiler joins the three adjacent literals into one, which works only if VELMORA_VERSION
// expands to a quoted string: defined as "1.2.3" it gives "velmora 1.2.3" and a line end, while a
// bare 1.2.3 would not compile. The #error above checks only that the macro exists, not its form.
// The returned view points at a literal, which lives as long as the program, so callers may keep
// it without copying. Building the line in a local std::string instead would leave the view
// dangling on return.
std::string_view versionText() {
    return "velmora " VELMORA_VERSION "\n";
}
