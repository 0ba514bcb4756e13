/*
 * Reads a LEF file word by word into a CellLibrary shared by all the files read into it. The
 * top-level loop looks at one keyword and hands over to a method that consumes its whole block,
 * END included, so the loop resumes at the next top-level word. Macros collect pins, pins collect
 * ports, and ports grow one bounding box per pin. Layers must come before the vias that use them,
 * because a via's resistance is handed only to layers already in the library. A fault ends the
 * reading through the token reader's fail.
 */
#include "design/lef_reader.h"

#include "support/number_text.h"

#include "design/via_shape.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "design/cell_library.h"
#include "design/design_file.h"
#include "design/token_reader.h"

// Searches in order and returns the first pin of that name, or nullptr. The pointer refers into
// `pins`, so it is good only while that vector is unchanged.
const MacroPin* Macro::findPin(std::string_view name) const {
    for (const MacroPin& pin : pins) {
        if (pin.name == name) return &pin;
    }
    return nullptr;
}

namespace {

// A bounding box that starts inside out, so the first point sets all four sides. Points (2,5) and
// (8,1) give x from 2 to 8 and y from 1 to 5. Testing x alone is enough for empty(), as add()
// updates both axes together.
struct Box {
    std::int64_t xlo = INT64_MAX, ylo = INT64_MAX, xhi = INT64_MIN, yhi = INT64_MIN;
    bool empty() const { return xlo > xhi; }
    void add(DesignPoint p) {
        xlo = std::min(xlo, p.x);
        ylo = std::min(ylo, p.y);
        xhi = std::max(xhi, p.x);
        yhi = std::max(yhi, p.y);
    }
};

// One reader serves one file: the count of redefined macros starts at zero for each, while the
// library carries over from file to file.
class LefReader {
  public:
    LefReader(int fd, const std::string& path, CellLibrary& library)
        : in_(fd, path), library_(library) {}

    // An empty word ends the loop, so a file that stops without 'END LIBRARY' is accepted as long
    // as no block is open.
    void run() {
        for (std::string_view word = in_.next(); !word.empty(); word = in_.next()) {
            if (keywordIs(word, "DESIGN") || keywordIs(word, "COMPONENTS") ||
                keywordIs(word, "DIEAREA") || keywordIs(word, "NETS") || keywordIs(word, "PINS")) {
                in_.fail(quoted(word) +
                         " at the top level: this looks like a DEF file, not a LEF (give the DEF "
                         "with --from-def)");
            }
            if (keywordIs(word, "MACRO")) {
                macro();
            } else if (keywordIs(word, "UNITS")) {
                units();
            } else if (keywordIs(word, "END")) {
                // The block methods consume their own END, so one seen here closes either the
                // library or nothing.
                const std::string_view what = in_.expect("END");
                if (keywordIs(what, "LIBRARY")) {
                    in_.finishCompressed();
                    break;
                }
                in_.fail("'END " + std::string(what) + "' without its block");
            } else if (keywordIs(word, "LAYER")) {
                layer();
            } else if (keywordIs(word, "VIA")) {
                via();
            } else if (keywordIs(word, "VIARULE") || keywordIs(word, "SITE") ||
                       keywordIs(word, "NONDEFAULTRULE") || keywordIs(word, "ARRAY")) {
                // These blocks close with their name ('SITE core ... END core'), so the name is
                // read and passed on. The sections below have no name and close with their own
                // keyword.
                in_.skipBlock(in_.expect(word));
            } else if (keywordIs(word, "PROPERTYDEFINITIONS") || keywordIs(word, "SPACING") ||
                       keywordIs(word, "IRDROP") || keywordIs(word, "NOISETABLE") ||
                       keywordIs(word, "CORRECTIONTABLE") || keywordIs(word, "DIELECTRIC") ||
                       keywordIs(word, "BEGINEXT")) {
                skipSection(word);
            } else {
                in_.skipStatement(word);
            }
        }
        // One warning covers the whole file; it gives the total and points at the first macro that
        // differed.
        if (redefined_ != 0) {
            library_.warnings.push_back(
                {in_.path(), firstRedefinedLine_,
                 "defines " + std::to_string(redefined_) +
                     (redefined_ == 1 ? " macro" : " macros") +
                     " again with other contents, the first kept (the first: " + firstRedefined_ +
                     ")"});
        }
    }

  private:
    // A LAYER's wire values; the rest of it is skipped word by word, up to
    // "END name". A value counts only where it starts a statement (WIDTH
    // also stands inside spacing tables).
    // The next word of the block "KIND name ... END name" into `word`; false
    // at its END. An "END" of anything else inside is a word of the block.
    bool nextInBlock(const std::string& name, const std::string& what, std::string_view& word) {
        word = in_.expect(what);
        // A loop rather than a single test, because the word after an END may be END again: in
        // 'END END M1' the second one still closes M1. For an END of something else, the END is
        // swallowed and the word after it is returned.
        while (keywordIs(word, "END")) {
            word = in_.expect(what);
            if (word == name) return false;
        }
        return true;
    }

    // Values are gathered in a local and stored only at the layer's END. A keyword branch takes
    // just the words it needs; the loop then passes over the rest of the statement until a ';'
    // sets statementStart again.
    void layer() {
        const std::string name(in_.expect("LAYER"));
        const std::string what = "LAYER " + name + " (no 'END " + name + "')";
        LayerValues values;
        bool statementStart = true;
        for (std::string_view word; nextInBlock(name, what, word);) {
            const bool starts = statementStart;
            statementStart = word == ";";
            if (!starts) continue;
            if (keywordIs(word, "TYPE")) {
                const std::string_view type = in_.expect(what);
                values.type = keywordIs(type, "ROUTING")       ? LayerValues::Type::routing
                              : keywordIs(type, "CUT")         ? LayerValues::Type::cut
                              : keywordIs(type, "MASTERSLICE") ? LayerValues::Type::masterslice
                                                               : LayerValues::Type::other;
                // The word just taken may itself be the ';', and the loop will not see it again,
                // so the flag is set here.
                statementStart = type == ";";
            } else if (keywordIs(word, "DIRECTION")) {
                const std::string_view direction = in_.expect(what);
                values.direction =
                    keywordIs(direction, "HORIZONTAL") ? LayerValues::Direction::horizontal
                    : keywordIs(direction, "VERTICAL") ? LayerValues::Direction::vertical
                                                       : LayerValues::Direction::none;
                statementStart = direction == ";";
            } else if (keywordIs(word, "WIDTH")) {
                values.width = realValue(what);
            } else if (keywordIs(word, "PITCH")) {
                values.pitch = realValue(what);
            } else if (keywordIs(word, "THICKNESS")) {
                values.thickness = realValue(what);
            } else if (keywordIs(word, "HEIGHT")) {
                values.height = realValue(what);
            } else if (keywordIs(word, "SPACING")) {
                // A plain "SPACING d ;" (rules such as RANGE follow the value).
                if (!values.spacing) values.spacing = realValue(what);
            } else if (keywordIs(word, "RESISTANCE")) {
                // Two forms share this keyword: 'RESISTANCE RPERSQ 0.07' is a routing layer's
                // sheet value, while 'RESISTANCE 5' is a plain value kept as the cut's. The second
                // word decides, and in the plain form it is already the number.
                const std::string word2(in_.expect(what));
                if (keywordIs(word2, "RPERSQ")) {
                    values.resistancePerSquare = realValue(what);
                } else {
                    values.cutResistance = realOf(word2);
                }
            } else if (keywordIs(word, "CAPACITANCE")) {
                if (keywordIs(in_.expect(what), "CPERSQDIST")) {
                    values.capacitancePerSquare = realValue(what);
                }
            } else if (keywordIs(word, "EDGECAPACITANCE")) {
                values.edgeCapacitance = realValue(what);
            }
        }
        // Taken before the insertion, so the first layer gets 0 and numbering continues across
        // files. emplace leaves a layer that is already present as it was, so a repeated
        // definition neither replaces values nor leaves a gap in the numbers.
        values.order = library_.layers.size();
        library_.layers.emplace(name, values);
    }

    // A VIA's RESISTANCE, for the CUT layers it has that give none of their
    // own (the first VIA that gives one); the rest is skipped up to "END name".
    void via() {
        const std::string name(in_.expect("VIA"));
        const std::string what = "VIA " + name + " (no 'END " + name + "')";
        // Held until the END, because the via's layers are known for certain only once the builder
        // has finished.
        std::optional<double> resistance;
        ViaShapeBuilder builder(library_);
        // RESISTANCE, LAYER, LAYERS and ROWCOL stand in a VIA only as its statements.
        for (std::string_view word; nextInBlock(name, what, word);) {
            if (keywordIs(word, "RESISTANCE")) {
                resistance = realValue(what);
            } else if (keywordIs(word, "LAYER")) {
                builder.layer(in_.expect(what));
            } else if (keywordIs(word, "RECT") || keywordIs(word, "POLYGON")) {
                builder.shape();
            } else if (keywordIs(word, "LAYERS")) {
                builder.readLayers(in_, what);
            } else if (keywordIs(word, "ROWCOL")) {
                builder.readRowsAndColumns(in_, what);
            }
        }
        const ViaShape shape = builder.finish();
        const std::vector<std::string>& layers = shape.layers;
        // The first via of a name is kept; a later one still goes on to offer its resistance
        // below.
        library_.vias.emplace(name, shape);
        if (!resistance) return;
        for (const std::string& layer : layers) {
            const auto found = library_.layers.find(layer);
            // If two vias cross the same cut layer with 5 and then 8, the layer keeps 5. Routing
            // layers, and layers the library does not hold, are passed over.
            if (found != library_.layers.end() && found->second.type == LayerValues::Type::cut &&
                !found->second.viaResistance) {
                found->second.viaResistance = resistance;
            }
        }
    }

    // A real number (LEF writes some with an exponent, 7.7161e-05); nothing
    // for a word that is not one.
    std::optional<double> realValue(const std::string& what) {
        return realOf(std::string(in_.expect(what)));
    }

    static std::optional<double> realOf(const std::string& word) { return numberOf(word); }

    void skipSection(std::string_view word) {
        // An extension is closed by ENDEXT rather than by END and a name, so it needs its own way
        // of skipping.
        if (keywordIs(word, "BEGINEXT")) return in_.skipExtension();
        in_.skipBlock(word);
    }

    std::int64_t number(std::string_view what) { return in_.expectMicro(what); }

    // Only DATABASE MICRONS is kept, with the path of the file that gave it. Unlike layers and
    // macros, the last value read wins.
    void units() {
        for (;;) {
            const std::string_view word = in_.expect("UNITS (no 'END UNITS')");
            if (keywordIs(word, "END")) {
                in_.expect("UNITS");
                return;
            }
            if (!keywordIs(word, "DATABASE")) {
                in_.skipStatement("UNITS");
                continue;
            }
            in_.expect("DATABASE MICRONS");
            const std::string_view value = in_.expect("DATABASE MICRONS");
            const auto units = parseDatabaseUnits(value);
            if (!units) {
                in_.fail(quoted(value) + " is not a number of database units");
            }
            library_.databaseMicrons = *units;
            library_.databaseMicronsFile = in_.path();
            in_.skipStatement("UNITS");
        }
    }

    void macro() {
        // Noted before the body is read, so a redefinition warning points at the start of the
        // macro and not at its END.
        const std::uint64_t line = in_.line();
        const std::string name(in_.expectName("MACRO", "macro"));
        Macro macro;
        DesignPoint origin;
        const std::string what = "MACRO " + name + " (no 'END " + name + "')";
        for (;;) {
            const std::string_view word = in_.expect(what);
            if (keywordIs(word, "END")) {
                const std::string_view end = in_.expect(what);
                // Nested blocks consume their END in the branches below, so any END seen here has
                // to carry the macro's name. A mismatch means that a block was left open or closed
                // twice.
                if (end != name) in_.fail("'END " + std::string(end) + "' inside MACRO " + name);
                break;
            }
            if (keywordIs(word, "SIZE")) {
                macro.width = number("SIZE");
                if (!keywordIs(in_.expect("SIZE"), "BY")) in_.fail("SIZE needs 'W BY H'");
                macro.height = number("SIZE");
                endStatement("SIZE");
            } else if (keywordIs(word, "ORIGIN")) {
                origin.x = number("ORIGIN");
                origin.y = number("ORIGIN");
                endStatement("ORIGIN");
            } else if (keywordIs(word, "PIN")) {
                macro.pins.push_back(pin());
            } else if (keywordIs(word, "OBS") || keywordIs(word, "DENSITY")) {
                const std::string block(word);
                // These blocks end with a bare END that no name follows, so the first END closes
                // them.
                while (!keywordIs(in_.expect(block), "END")) {
                }
            } else {
                in_.skipStatement(word);
            }
        }
        // ORIGIN may come after the pins: shift them once the macro is read.
        for (MacroPin& pin : macro.pins) {
            // Centres are stored doubled, so the origin is added twice. A pin from 0 to 300 has
            // 300 here; an origin of 100 makes it 500, which is a centre of 250.
            pin.doubledCentre.x += 2 * origin.x;
            pin.doubledCentre.y += 2 * origin.y;
        }
        // A macro defined again (a merged LEF given with its cells' LEF)
        // keeps its first definition; only one that differs is worth a word.
        const std::uint32_t first = library_.names.find(name);
        if (first != NameTable::kAbsent) {
            // Compared after the origin shift, as the stored macro was shifted too. The count
            // rises only when the contents differ, since && stops at an equal macro, and its old
            // value of 0 marks the first one to remember.
            if (library_.macros[first] != macro && redefined_++ == 0) {
                firstRedefined_ = name;
                firstRedefinedLine_ = line;
            }
            return;
        }
        // The index of a name in `names` is used as the index into `macros`, so the two must grow
        // together and in this order of arrival.
        library_.names.add(name);
        library_.macros.push_back(std::move(macro));
    }

    // For statements whose operands are all read: an extra word is a fault here, where
    // skipStatement would pass over it.
    void endStatement(std::string_view what) {
        if (in_.expect(what) != ";") in_.fail(std::string(what) + " does not end with ';'");
    }

    // All PORTs of the pin add to one box, so a pin with several shapes is placed at the middle of
    // their common bounds, which need not lie on any of them.
    MacroPin pin() {
        MacroPin pin;
        pin.name = in_.expectName("PIN", "pin");
        const std::string what = "PIN " + pin.name + " (no 'END " + pin.name + "')";
        Box box;
        for (;;) {
            const std::string_view word = in_.expect(what);
            if (keywordIs(word, "END")) {
                const std::string_view end = in_.expect(what);
                if (end != pin.name)
                    in_.fail("'END " + std::string(end) + "' inside PIN " + pin.name);
                break;
            }
            if (keywordIs(word, "DIRECTION")) {
                pin.direction = pinDirectionOf(in_.expect("DIRECTION"));
                // Only a plain output counts as a driver; other directions, such as INOUT, do not.
                // Words after the direction, as in 'OUTPUT TRISTATE', are skipped.
                pin.driver = pin.direction == PinDirection::output;
                in_.skipStatement("DIRECTION");
            } else if (keywordIs(word, "USE")) {
                const std::string_view use = in_.expect("USE");
                pin.power = keywordIs(use, "POWER") || keywordIs(use, "GROUND");
                in_.skipStatement("USE");
            } else if (keywordIs(word, "PORT")) {
                port(box, pin.layer);
            } else {
                in_.skipStatement(word);
            }
        }
        // A pin without any port shape keeps its default position and size, and hasShape is what
        // tells it apart from one centred at zero.
        if (!box.empty()) {
            pin.hasShape = true;
            // The sum of the sides is twice the centre, which keeps it a whole number: sides at 0
            // and 5 give 5 for 2.5.
            pin.doubledCentre = {box.xlo + box.xhi, box.ylo + box.yhi};
            pin.boxWidth = box.xhi - box.xlo;
            pin.boxHeight = box.yhi - box.ylo;
        }
        return pin;
    }

    // Ends at a bare END, as a PORT has no name. `layer` belongs to the pin and not to the port,
    // so the first LAYER over all of its ports is the one that stays.
    void port(Box& box, std::string& layer) {
        for (;;) {
            const std::string_view word = in_.expect("PORT (no 'END')");
            if (keywordIs(word, "END")) return;
            if (keywordIs(word, "LAYER")) {
                const std::string_view name = in_.expect("LAYER");
                if (layer.empty()) layer.assign(name);
                // When the word taken was already the ';', skipping would swallow the next
                // statement.
                if (name != ";") in_.skipStatement("LAYER");
            } else if (keywordIs(word, "RECT") || keywordIs(word, "POLYGON") ||
                       keywordIs(word, "PATH") || keywordIs(word, "VIA")) {
                shape(word, box);
            } else {
                in_.skipStatement(word);
            }
        }
    }

    // RECT, POLYGON, PATH or VIA, with an optional MASK: every point counts.
    void shape(std::string_view kind, Box& box) {
        const std::string what(kind);
        std::string_view word = in_.expect(what);
        if (keywordIs(word, "MASK")) {
            // Drops the mask number, which would otherwise be taken for the first coordinate.
            in_.expect(what);
            word = in_.expect(what);
        }
        if (keywordIs(word, "ITERATE")) in_.fail(what + " ITERATE is not supported");
        std::int64_t coordinates[2];
        int count = 0;
        int points = 0;
        // Numbers are paired into points as they come, so 'RECT 0 0 3 2' adds (0,0) and (3,2). A
        // PATH counts by its listed points alone, without its width.
        for (; word != ";"; word = in_.expect(what)) {
            const auto value = parseMicro(word);
            if (!value) {
                // In 'VIA x y name' the name follows the point, so a word that is no number is
                // accepted there only after a whole point.
                if (keywordIs(what, "VIA") && points > 0) continue;  // the via's name
                in_.fail(quoted(word) + " is not a number (in " + what + ")");
            }
            coordinates[count++] = *value;
            if (count == 2) {
                box.add({coordinates[0], coordinates[1]});
                count = 0;
                ++points;
            }
        }
        // Catches an odd number of coordinates, such as '0 0 5', and a shape with none.
        if (count != 0 || points == 0) in_.fail(what + " needs whole points");
    }

    TokenReader in_;
    CellLibrary& library_;
    std::uint64_t redefined_ = 0;  // macros defined again with other contents
    std::string firstRedefined_;
    std::uint64_t firstRedefinedLine_ = 0;
};

}  // namespace

void readLef(const std::string& path, CellLibrary& library) {
    // Kept in a named local so that it outlives the reader, which works on its descriptor.
    const DesignFile file(path);
    LefReader(file.fd(), path, library).run();
}
