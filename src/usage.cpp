#include "usage.h"

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION must be defined by the build"
#endif

std::string_view helpText() {
    return R"(Usage: velmora NAME
Convert the net file ./DATA/NAME/NAME.net into the tree file ./DATA/NAME/NAME.tre.

Net file: one record per line, words separated by spaces.
  NET name            a net begins
  Source name x y     the net's source pin
  Sink name x y       a sink pin
  ENDNET              the net ends
  Other lines are ignored. Coordinates are real numbers.

Tree file: tab-separated, every pin numbered from 1 in file order.
  Circuit NAME, a column header and an empty line, then per net:
  TREE name
  Pin <id> source <x> <y> 0
  Pin <id> sink <x> <y> <parent id>
  ENDTREE
  Coordinates are multiplied by 10000 and truncated to integers.

The tree file is replaced whole, or left as it was when the conversion fails.

Options (only as the first argument):
  --help      show this help and exit
  --version   show the version and exit

Exit status:
  0  the tree file was written (or --help, --version)
  1  no circuit name was given
  2  the conversion failed: the net file is missing or unreadable, a
     coordinate is out of range, or the tree file could not be written
)";
}

std::string_view versionText() {
    return "velmora " VELMORA_VERSION "\n";
}
