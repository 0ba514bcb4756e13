/*
 * Parses a DEF design in one forward pass over its tokens and hands each signal net, with exact
 * pin positions, to a net writer, and on request to a netlist and a per-layer record of routed
 * wire. The top-level loop sends each section to its own method, which consumes the text through
 * the section's END. Components and top-level pins are kept in tables that the nets then look up,
 * so those sections, UNITS and VIAS have to stand before NETS in the file. A net is read whole
 * before its connections are checked for repeats, resolved to positions and passed on. Faults end
 * the import with an exception that names a line, while lesser oddities become warnings.
 */
#include "design/def_reader.h"

#include "design/via_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

#include "design/design_file.h"
#include "design/token_reader.h"

namespace {

// One record per name in components_, at the index that table returned for the name. The corner is
// that of the box after turning, so a pin's offset must be turned within the box before it is
// added.
struct Component {
    DesignPoint place;  // the placed box's lower-left corner, in 10^-6 database units
    std::uint32_t macro = 0;
    Orientation orientation = Orientation::N;
    bool placed = false;
};

// The record of one PINS entry, at the index topLevelPins_ gave its name. Power pins are kept too,
// so that a connection to one is recognised and passed over, not reported as unknown.
struct TopLevelPin {
    DesignPoint doubled;  // twice its position, in 10^-6 database units
    bool placed = false;
    bool driver = false;  // DIRECTION INPUT: the design's input drives the net
    PinDirection direction = PinDirection::unknown;
    bool power = false;
    std::int32_t layerOrder = kNoLayer;  // of its first LAYER shape
};

// Holds the state of one import and is good for one run(), which uses up the token stream. The
// netlist and the routes are optional: a null pointer means that nobody wants them, and each use
// tests for it.
class DefReader {
  public:
    DefReader(int fd, const std::string& path, std::uint64_t fileBytes, const CellLibrary& library,
              NetFileWriter& writer, DesignNetlist* netlist, RoutedWires* routes)
        : in_(fd, path),
          fileBytes_(fileBytes),
          library_(library),
          writer_(writer),
          netlist_(netlist),
          routes_(routes) {
        // Each net later appends exactly this many values to each per-layer array, so the library
        // must hold all its layers before the reader is built.
        if (routes_ != nullptr) routes_->layerCount = library_.layers.size();
    }

    // Reads statements until END DESIGN, the one way to return normally. Section methods take
    // their own END line, so an END seen by this loop either closes the design or is stray.
    void run() {
        for (bool first = true;; first = false) {
            const std::string_view word = in_.next();
            if (word.empty()) in_.fail("file ends without 'END DESIGN'");
            if (first) checkKindOfFile(word);
            if (keywordIs(word, "MACRO") || keywordIs(word, "LIBRARY") ||
                keywordIs(word, "LAYER") || keywordIs(word, "SITE")) {
                in_.fail(quoted(word) +
                         " at the top level: this looks like a LEF file, not a DEF (give LEF "
                         "files with --lef)");
            }
            if (keywordIs(word, "END")) {
                const std::string_view what = in_.expect("END");
                if (keywordIs(what, "DESIGN")) {
                    // The two closing notes wait until here because they depend on the whole file:
                    // how many nets repeated a pin, and which components stayed unplaced although
                    // nets could have used them.
                    in_.finishCompressed();
                    noteNetsWithRepeats();
                    noteUnplacedComponents();
                    return;
                }
                in_.fail("'END " + std::string(what) + "' without its section");
            } else if (keywordIs(word, "UNITS")) {
                units();
            } else if (keywordIs(word, "DESIGN")) {
                const std::string_view name = in_.expect("DESIGN");
                writer_.setDesign(name);
                // With "DESIGN ;" the semicolon has already been read as the name; skipping again
                // would swallow the following statement.
                if (name != ";") in_.skipStatement("DESIGN");
            } else if (keywordIs(word, "COMPONENTS")) {
                components();
            } else if (keywordIs(word, "PINS")) {
                pins();
            } else if (keywordIs(word, "NETS")) {
                nets();
            } else if (keywordIs(word, "VIAS") && routes_ != nullptr) {
                // Via definitions matter only for counting vias along routes. Without routes the
                // condition fails, and VIAS falls to the list below, which skips it as a block.
                vias();
            } else if (keywordIs(word, "SPECIALNETS") || keywordIs(word, "VIAS") ||
                       keywordIs(word, "NONDEFAULTRULES") || keywordIs(word, "REGIONS") ||
                       keywordIs(word, "PINPROPERTIES") || keywordIs(word, "BLOCKAGES") ||
                       keywordIs(word, "SLOTS") || keywordIs(word, "FILLS") ||
                       keywordIs(word, "SCANCHAINS") || keywordIs(word, "GROUPS") ||
                       keywordIs(word, "STYLES") || keywordIs(word, "PROPERTYDEFINITIONS")) {
                in_.skipBlock(std::string(word));
            } else if (keywordIs(word, "BEGINEXT")) {
                in_.skipExtension();
            } else {
                // Statements this reader has no use for, such as VERSION or ROW, end at their
                // semicolon and are passed over unread.
                in_.skipStatement(word);
            }
        }
    }

  private:
    // A Bookshelf .aux file given as a DEF fails at once, and clearly.
    void checkKindOfFile(std::string_view first) {
        // The length test comes first because size() - 4 is unsigned: for a path shorter than four
        // characters it would wrap, and compare() would throw for a position past the end.
        if (keywordIs(first, "RowBasedPlacement") ||
            (in_.path().size() > 4 && in_.path().compare(in_.path().size() - 4, 4, ".aux") == 0)) {
            in_.fail(
                "this looks like a Bookshelf .aux file, not a DEF (read it with "
                "--from-bookshelf)");
        }
    }

    // UNPLACED is deliberately not matched: the item is then skipped like an unknown one, and the
    // component or pin keeps placed == false.
    static bool isPlacement(std::string_view keyword) {
        return keywordIs(keyword, "PLACED") || keywordIs(keyword, "FIXED") ||
               keywordIs(keyword, "COVER");
    }

    // A "-" or END inside an item means that the item's ';' is missing: it
    // would otherwise swallow what follows.
    void checkInsideItem(std::string_view word, std::string_view item) {
        if (word == "-" || keywordIs(word, "END")) {
            in_.fail("missing ';' before '" + std::string(word) + "' (" + std::string(item) +
                     " does not end)");
        }
    }

    // The first ten such nets got a warning each as they were read; this one covers the rest. With
    // 13 of them it says "3 more nets", with ten or fewer nothing.
    void noteNetsWithRepeats() {
        if (netsWithRepeats_ <= kNetsWithRepeatsNamed) return;
        writer_.warn({in_.path(), 0,
                      std::to_string(netsWithRepeats_ - kNetsWithRepeatsNamed) +
                          " more nets name a pin again: each pin written once"});
    }

    void noteUnplacedComponents() {
        // A net that uses one fails the import: those left are all unused.
        if (unplaced_.empty()) return;
        const std::uint64_t skipped = unplaced_.size();
        const auto [first, firstLine] = *unplaced_.begin();  // numbers follow the file
        writer_.warn({in_.path(), firstLine,
                      std::to_string(skipped) +
                          (skipped == 1 ? " component is not placed and no net uses it"
                                        : " components are not placed and no net uses them") +
                          ", skipped (the first: " + std::string(components_.name(first)) + ")"});
    }

    // The count that "SECTION N ;" declared, against what the section held.
    void compareCount(std::string_view section, std::optional<std::int64_t> declared,
                      std::uint64_t line, std::uint64_t held) {
        // A wrong count is worth a warning, not a failure, since the items themselves were read. A
        // header without a number gives nothing to compare; a negative number turns into a huge
        // unsigned one and so counts as a mismatch.
        if (!declared || static_cast<std::uint64_t>(*declared) == held) return;
        writer_.warn({in_.path(), line,
                      std::string(section) + " declares " + std::to_string(*declared) +
                          " and holds " + std::to_string(held)});
    }

    // Coordinates are held as whole millionths, so "1.5" becomes 1500000 and no rounding enters
    // before the final conversion to tree coordinates.
    std::int64_t number(std::string_view what) { return in_.expectMicro(what); }

    // "( x y )"
    DesignPoint point(std::string_view what) {
        if (in_.expect(what) != "(") in_.fail(std::string(what) + " needs a point '( x y )'");
        DesignPoint p;
        p.x = number(what);
        p.y = number(what);
        if (in_.expect(what) != ")") in_.fail(std::string(what) + " needs a point '( x y )'");
        return p;
    }

    Orientation orientation(std::string_view what) {
        const std::string_view word = in_.expect(what);
        const auto o = parseOrientation(word);
        if (!o) in_.fail(quoted(word) + " is not an orientation (in " + std::string(what) + ")");
        return *o;
    }

    // Sets the number of database units per micron. nets() works out its denominator from it on
    // entry, so a UNITS statement that follows NETS has no effect on those nets.
    void units() {
        const std::string_view first = in_.expect("UNITS");
        // A LEF's UNITS block comes first in every real LEF.
        for (const char* lefUnit : {"DATABASE", "TIME", "CAPACITANCE", "RESISTANCE", "POWER",
                                    "CURRENT", "VOLTAGE", "FREQUENCY"}) {
            if (keywordIs(first, lefUnit)) {
                in_.fail("'UNITS " + std::string(first) +
                         "': this looks like a LEF file, not a DEF (give LEF files with --lef)");
            }
        }
        // The second word is read only when the first is DISTANCE, because && stops early; in
        // either case the same message tells the expected form.
        if (!keywordIs(first, "DISTANCE") || !keywordIs(in_.expect("UNITS"), "MICRONS")) {
            in_.fail("UNITS must read 'UNITS DISTANCE MICRONS N ;'");
        }
        const std::string_view word = in_.expect("UNITS");
        const auto value = parseDatabaseUnits(word);
        if (!value) in_.fail(quoted(word) + " is not a number of database units");
        units_ = *value;
        in_.skipStatement("UNITS");
    }

    // Skips the rest of a "+ KEYWORD ..." item of `item`: returns the "+" or
    // ";" after it.
    std::string_view skipItem(std::string_view what, std::string_view item) {
        // The terminator is returned, not dropped, because the callers' loops take it as their
        // next word. Call this only while the item is still open: if its "+" or ";" has already
        // been read, the next item would be swallowed.
        for (;;) {
            const std::string_view word = in_.expect(what);
            if (word == "+" || word == ";") return word;
            checkInsideItem(word, item);
        }
    }

    // "COMPONENTS N ;", "PINS N ;", "NETS N ;": N, when it is a number.
    std::optional<std::int64_t> declaredCount(std::string_view what) {
        // For a header such as "NETS ;" the first word is already the end of the statement, so
        // nothing is left to skip and no count is returned.
        const std::string_view word = in_.expect(what);
        const auto count = parseWhole(word);
        if (word != ";") in_.skipStatement(what);
        return count;
    }

    // Room for `declared` items, but never more than the file can hold: a
    // count is only a claim, and a wrong one must cost little.
    std::uint32_t reservation(std::optional<std::int64_t> declared) const {
        // Example: a file of 1600 bytes that claims a million components gets room for 1600 / 16 =
        // 100. The second bound, 2^24 = 16777216 items, limits the reservation for huge files. A
        // table that turns out too small can still grow.
        constexpr std::uint64_t kShortestItemBytes = 16;  // "- c m + PLACED ( 0 0 ) N ;"
        const std::uint64_t most =
            std::min<std::uint64_t>(fileBytes_ / kShortestItemBytes, std::uint64_t{1} << 24);
        return declared && *declared > 0
                   ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*declared, most))
                   : 0;
    }

    // The header's line is noted before anything else is read, so that a warning about the count
    // points at the header and not at the section's end.
    void components() {
        const std::uint64_t line = in_.line();
        const auto declared = declaredCount("COMPONENTS");
        components_.reserve(reservation(declared));
        placements_.reserve(reservation(declared));
        const std::uint64_t held =
            forEachItem("COMPONENTS", "a component '- NAME MACRO'",
                        [this](const std::string& what) { component(what); });
        compareCount("COMPONENTS", declared, line, held);
    }

    // The items of a section, each "- ... ;", up to "END SECTION": how many.
    template <class Item>
    std::uint64_t forEachItem(const std::string& section, const std::string& item, Item read) {
        // For COMPONENTS this gives "COMPONENTS (no 'END COMPONENTS')". Every token read inside
        // the section carries this text as its context, so the item readers receive it as `what`.
        const std::string what = section + " (no 'END " + section + "')";
        for (std::uint64_t count = 0;; ++count) {
            const std::string_view word = in_.expect(what);
            if (keywordIs(word, "END")) {
                if (!keywordIs(in_.expect(what), section))
                    in_.fail("'END " + section + "' expected");
                // The count goes up only after an item has been read, so the END line itself is
                // not included and an empty section gives 0.
                return count;
            }
            if (word != "-") in_.fail(quoted(word) + " where " + item + " should start");
            read(what);
        }
    }

    // Reads "NAME MACRO [+ ITEM ...] ;" after its "-". The entry is added to the tables only once
    // its ";" is reached, so an item that fails halfway leaves nothing behind.
    void component(const std::string& what) {
        const std::uint64_t line = in_.line();
        const std::string name(in_.expectName(what, "component"));
        // Its slot is fetched while the rest of the line is read.
        const std::uint64_t hash = NameTable::hashOf(name);
        components_.prefetchSlot(hash);
        const std::string_view macroName = in_.expectName(what, "macro");
        Component component;
        // The macro must be known even if no net ever uses the component, because later code
        // indexes library_.macros with this number without testing it.
        component.macro = library_.names.find(macroName);
        if (component.macro == NameTable::kAbsent) {
            in_.fail("component " + name + ": unknown macro " + std::string(macroName) +
                     " (not in any LEF)");
        }
        const std::string item = "component " + name;
        std::string_view word = in_.expect(what);
        while (word != ";") {
            checkInsideItem(word, item);
            if (word != "+") in_.fail(quoted(word) + " where '+' or ';' should follow in " + item);
            const std::string_view keyword = in_.expect(what);
            if (isPlacement(keyword)) {
                // For a component a second placement is an error, as nothing says which one holds;
                // for a top-level pin the first one is kept and later ones are skipped.
                if (component.placed) in_.fail(item + " is placed twice");
                component.place = point("component placement");
                component.orientation = orientation("component placement");
                component.placed = true;
                word = in_.expect(what);
            } else {
                word = skipItem(what, item);
            }
        }
        // The hash computed for the prefetch is used again here, so the name is hashed once.
        // kAbsent from add() means that the name was already in the table.
        const std::uint32_t number = components_.add(name, hash);
        if (number == NameTable::kAbsent) {
            // Thrown with the line on which the item began, since the reader now stands at the
            // item's end, which may be several lines further on.
            throw DesignError({in_.path(), line, item + " is defined twice"});
        }
        if (!component.placed) unplaced_.emplace(number, line);
        // Must happen once for every successful add(), and in the same order: the name's number is
        // the index into placements_, and the netlist is later addressed with the same number.
        placements_.push_back(component);
        if (netlist_ != nullptr) {
            netlist_->addComponent(name, library_.names.name(component.macro),
                                   &library_.macros[component.macro]);
        }
    }

    void pins() {
        const std::uint64_t line = in_.line();
        const auto declared = declaredCount("PINS");
        topLevelPins_.reserve(reservation(declared));
        const std::uint64_t held =
            forEachItem("PINS", "a pin '- NAME'", [this](const std::string& what) { pin(what); });
        compareCount("PINS", declared, line, held);
    }

    // The first shape of a top-level pin: LAYER or POLYGON points, or a VIA's.
    std::optional<DesignPoint> shapeCentre(const std::string& item, std::string_view& word,
                                           const std::string& what, std::int32_t& layerOrder) {
        // The bounds start inverted, so that the first point sets all four of them. The result is
        // low plus high, twice the centre, which stays whole where halving might not: for x from 0
        // to 5 it is 5, standing for 2.5.
        std::int64_t lo[2] = {INT64_MAX, INT64_MAX};
        std::int64_t hi[2] = {INT64_MIN, INT64_MIN};
        bool any = false;
        const std::string_view name = in_.expect(what);  // the layer or via name
        if (keywordIs(item, "LAYER")) layerOrder = library_.layerOrderOf(std::string(name));
        // `word` belongs to the caller: on leaving the loop it holds the "+" or ";" that ended the
        // shape, and the caller's loop carries on from it.
        for (word = in_.expect(what); word != "+" && word != ";"; word = in_.expect(what)) {
            checkInsideItem(word, "a pin's " + item);
            if (word != "(") continue;  // MASK n, SPACING d, DESIGNRULEWIDTH d
            // The braces matter: an initializer list is evaluated left to right, so x is read
            // before y. As arguments of an ordinary function call the two reads could happen in
            // either order.
            const DesignPoint p{number(item), number(item)};
            if (in_.expect(what) != ")") in_.fail(std::string(item) + " needs points '( x y )'");
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
            any = true;
        }
        // A shape without points leaves the caller's centre empty, so the pin's next shape is
        // tried instead.
        if (!any) return std::nullopt;
        return DesignPoint{lo[0] + hi[0], lo[1] + hi[1]};
    }

    // Reads one top-level pin. Shape and placement may come in either order, so both are only
    // collected in the loop and are combined after the ";".
    void pin(const std::string& what) {
        const std::uint64_t line = in_.line();
        const std::string name(in_.expectName(what, "pin"));
        const std::string itemName = "pin " + name;
        TopLevelPin pin;
        std::optional<DesignPoint> centre;  // doubled
        DesignPoint place;
        Orientation o = Orientation::N;
        std::string_view word = in_.expect(what);
        while (word != ";") {
            checkInsideItem(word, itemName);
            if (word != "+")
                in_.fail(quoted(word) + " where '+' or ';' should follow in " + itemName);
            const std::string_view item = in_.expect(what);
            if (keywordIs(item, "DIRECTION")) {
                pin.direction = pinDirectionOf(in_.expect(what));
                pin.driver = pin.direction == PinDirection::input;
                word = skipItem(what, itemName);
            } else if (keywordIs(item, "USE")) {
                const std::string_view use = in_.expect(what);
                pin.power = keywordIs(use, "POWER") || keywordIs(use, "GROUND");
                word = skipItem(what, itemName);
            } else if ((keywordIs(item, "LAYER") || keywordIs(item, "POLYGON") ||
                        keywordIs(item, "VIA")) &&
                       !centre) {
                centre = shapeCentre(std::string(item), word, what, pin.layerOrder);
            } else if (isPlacement(item) && !pin.placed) {
                place = point("pin placement");
                o = orientation("pin placement");
                pin.placed = true;
                word = in_.expect(what);
            } else {
                word = skipItem(what, itemName);
            }
        }
        // A pin without a shape lies at its placement point, because the centre is then zero.
        // Example: a box from (-100, 0) to (100, 200) gives the doubled centre (0, 200); placed at
        // (5000, 0) N the pin gets (10000, 200), that is (5000, 100) doubled.
        const DesignPoint turned = turnAboutOrigin(o, centre.value_or(DesignPoint{}));
        pin.doubled = {2 * place.x + turned.x, 2 * place.y + turned.y};
        if (topLevelPins_.add(name) == NameTable::kAbsent) {
            throw DesignError({in_.path(), line, "pin " + name + " is defined twice"});
        }
        pinRecords_.push_back(pin);
        // Power pins are left out of the netlist's ports, in step with resolve(), which drops
        // connections to them.
        if (netlist_ != nullptr && !pin.power) netlist_->addPort(name, pin.direction);
    }

    // Fixes the scale for all nets first. The DEF's own UNITS wins; the LEF value serves only when
    // the DEF has given none by now, and with neither no position could be computed.
    void nets() {
        const std::uint64_t line = in_.line();
        const auto declared = declaredCount("NETS");
        if (!units_) {
            if (!library_.databaseMicrons) {
                in_.fail(
                    "no UNITS: the DEF has no 'UNITS DISTANCE MICRONS' and no LEF has 'UNITS "
                    "DATABASE MICRONS'");
            }
            units_ = *library_.databaseMicrons;
        }
        // Positions are twice a value in millionths of a database unit, so dividing by 2 * units *
        // kMicro yields microns. The product is formed in 128 bits, as are the numerators it
        // divides.
        denominator_ = __int128{2} * *units_ * kMicro;
        const std::uint64_t held =
            forEachItem("NETS", "a net '- NAME'", [this](const std::string& what) { net(what); });
        compareCount("NETS", declared, line, held);
    }

    // Reads one net to its ";" before acting on it: USE POWER may come after the connections, and
    // repeats can only be found among all of them.
    void net(const std::string& what) {
        const std::string_view name = in_.expectName(what, "net");
        if (keywordIs(name, "MUSTJOIN")) {  // a pin that must join a net named elsewhere
            in_.skipStatement(what);
            return;
        }
        writer_.beginNet(name);
        if (routes_ != nullptr) {
            // The three per-layer sums start at zero for each net and are indexed by
            // LayerValues::order. They are cleared even for a net without a route, which then
            // records zeros.
            routeLength_.assign(library_.layers.size(), 0);
            routeVias_.assign(library_.layers.size(), 0);
            routeSeries_.assign(library_.layers.size(), 0);
        }
        const std::string item = "net " + std::string(name);
        pending_.clear();
        pendingText_.clear();
        std::string_view word = in_.expect(what);
        for (; word == "("; word = in_.expect(what)) connection(what);
        bool power = false;
        while (word != ";") {
            checkInsideItem(word, item);
            if (word != "+") {
                in_.fail(quoted(word) +
                         " where a connection '( COMPONENT PIN )', '+' or ';' should follow");
            }
            const std::string_view keyword = in_.expect(what);
            if (keywordIs(keyword, "USE")) {
                const std::string_view use = in_.expect(what);
                power = power || keywordIs(use, "POWER") || keywordIs(use, "GROUND");
            }
            if (routes_ != nullptr &&
                (keywordIs(keyword, "ROUTED") || keywordIs(keyword, "FIXED") ||
                 keywordIs(keyword, "COVER"))) {
                word = routing(what, item);
                // routing() has already returned the "+" or ";" after the route. Going on to
                // skipItem() would lose the item that follows.
                continue;
            }
            word = skipItem(what, item);
        }
        // A supply net leaves before its connections are resolved, so an unknown or unplaced
        // component in it raises no error, and it gets neither a warning about repeats nor a place
        // in the netlist.
        if (power) return;
        // `item` is "net " followed by the name; dropping four characters gives the name again
        // after many more tokens have been read.
        if (netlist_ != nullptr) netlist_->beginNet(std::string_view(item).substr(4));
        // Marking has to come before resolving, which leaves out the connections marked as
        // repeated.
        markRepeatedConnections(item);
        resolveConnections();
        // The counts are taken before endNet() because the writer decides there whether the net
        // counts. Only if the number of nets rose is the route kept, so that the routes match the
        // nets written, one to one.
        const std::uint64_t nets = writer_.counts().nets;
        const std::uint64_t pins = writer_.counts().pins;
        writer_.endNet();
        if (routes_ != nullptr && writer_.counts().nets != nets) keepRoute(item, pins);
    }

    // VIAS: "- NAME" with "+ RECT LAYER ...", "+ POLYGON LAYER ..." or
    // "+ VIARULE ... + LAYERS BOTTOM CUT TOP ... + ROWCOL R C", each kept for
    // the routes that name it.
    void vias() {
        (void)declaredCount("VIAS");
        forEachItem("VIAS", "a via '- NAME'", [this](const std::string& what) {
            const std::string name(in_.expectName(what, "via"));
            ViaShapeBuilder builder(library_);
            for (std::string_view word = in_.expect(what); word != ";";) {
                checkInsideItem(word, "via " + name);
                // Everything up to the next "+" is passed over, which is how the points of a RECT
                // or POLYGON are skipped: only the layer and the number of shapes matter.
                if (word != "+") {
                    word = in_.expect(what);
                    continue;
                }
                const std::string_view keyword = in_.expect(what);
                if (keywordIs(keyword, "RECT") || keywordIs(keyword, "POLYGON")) {
                    std::string_view layer = in_.expect(what);
                    if (keywordIs(layer, "MASK")) {
                        (void)in_.expect(what);
                        layer = in_.expect(what);
                    }
                    builder.layer(layer);
                    builder.shape();
                } else if (keywordIs(keyword, "LAYERS")) {
                    builder.readLayers(in_, what);
                } else if (keywordIs(keyword, "ROWCOL")) {
                    builder.readRowsAndColumns(in_, what);
                }
                word = in_.expect(what);
            }
            // emplace() leaves an existing entry alone, so of two vias with one name the first
            // definition stands.
            defVias_.emplace(name, builder.finish());
        });
    }

    // A coordinate of a route, exact as every DEF point (10^-6 database
    // units): "*" repeats the one before.
    std::int64_t routeCoordinate(std::string_view word, std::int64_t before) {
        if (word == "*") return before;
        const auto value = parseMicro(word);
        if (!value) in_.fail(quoted(word) + " is not a coordinate (in a route)");
        return *value;
    }

    // "( X Y [EXT] )", after its "(": the point, in 10^-6 database units.
    void routePoint(const std::string& what, std::int64_t& x, std::int64_t& y) {
        // x and y carry the previous point in and the new one out. After (100, 200) the point "( *
        // 500 )" becomes (100, 500). A third number, the wire's extension, is read and ignored, so
        // it adds no length.
        x = routeCoordinate(in_.expect(what), x);
        y = routeCoordinate(in_.expect(what), y);
        for (std::string_view word = in_.expect(what); word != ")"; word = in_.expect(what)) {
            if (word == ";" || word == "(") in_.fail("a route's point '( X Y )' does not end");
        }
    }

    // Turns a layer name into its index in the per-layer sums. Unknown layers fail here, so
    // kNoLayer never reaches the code that uses the result as an index.
    std::int32_t routeLayer(std::string_view name) {
        const std::string key(name);
        const std::int32_t order = library_.layerOrderOf(key);
        if (order == kNoLayer) in_.fail("the route's layer " + quoted(name) + " is in no LEF");
        const auto found = library_.layers.find(key);
        if (found != library_.layers.end() && found->second.type == LayerValues::Type::cut) {
            in_.fail("the route's layer " + quoted(name) +
                     " is a CUT layer: a route's wire runs on a ROUTING layer, its vias by name");
        }
        return order;
    }

    // A route "LAYER POINTS [NEW LAYER POINTS]...", after its ROUTED, FIXED or
    // COVER: its wire's length on each layer and its vias through each cut
    // layer. Returns the "+" or ";" that ends it.
    std::string_view routing(const std::string& what, std::string_view item) {
        std::int32_t layer = routeLayer(in_.expect(what));
        bool havePoint = false;
        bool afterVia = false;
        std::int64_t x = 0;
        std::int64_t y = 0;
        // Converts millionths of a database unit to microns. With 1000 units per micron, a wire
        // from ( 0 0 ) to ( 5000 * ) is 5000 * 10^6 long, and divided by 1000 * 10^6 that gives 5
        // microns.
        const double perMicron = double(*units_) * double(kMicro);
        for (;;) {
            const std::string_view word = in_.expect(what);
            if (word == "+" || word == ";") return word;
            checkInsideItem(word, item);
            // The flag lives for one word only: N, S, E and the like are read as an orientation
            // directly after a via, and as a via's name anywhere else.
            const bool via = afterVia;
            afterVia = false;
            if (keywordIs(word, "NEW")) {
                layer = routeLayer(in_.expect(what));
                // The new stretch does not join the previous one, so its first point must not add
                // the distance from where the last one ended.
                havePoint = false;
            } else if (keywordIs(word, "TAPER")) {
            } else if (keywordIs(word, "TAPERRULE") || keywordIs(word, "STYLE") ||
                       keywordIs(word, "MASK")) {
                (void)in_.expect(what);
            } else if (word == "(") {
                const std::int64_t fromX = x;
                const std::int64_t fromY = y;
                routePoint(what, x, y);
                if (havePoint) {
                    // Each coordinate is below 10^18: the sum stays exact.
                    const std::int64_t length = std::llabs(x - fromX) + std::llabs(y - fromY);
                    routeLength_[std::size_t(layer)] += double(length) / perMicron;
                }
                havePoint = true;
            } else if (keywordIs(word, "VIRTUAL")) {
                // A virtual connection moves the current point without metal: no length is added,
                // but the next point is measured from here.
                if (in_.expect(what) != "(") in_.fail("VIRTUAL must be followed by '( X Y )'");
                routePoint(what, x, y);
                havePoint = true;
            } else if (keywordIs(word, "RECT")) {
                if (in_.expect(what) != "(")
                    in_.fail("RECT must be followed by '( DX1 DY1 DX2 DY2 )'");
                // The four offsets are only read past. The patch of metal neither moves the
                // current point nor counts as wire length.
                for (std::string_view part = in_.expect(what); part != ")";
                     part = in_.expect(what)) {
                    if (part == ";" || part == "(") in_.fail("a route's RECT does not end");
                }
            } else if (via && (word == "N" || word == "S" || word == "E" || word == "W" ||
                               word == "FN" || word == "FS" || word == "FE" || word == "FW")) {
                // the via's orientation
            } else {
                // Any word not recognised above is a via name. The wire goes on from the same
                // point, on the layer that the via leads to.
                layer = routeVia(word, layer);
                afterVia = true;
            }
        }
    }

    // A via of the route at its current point on `layer`: counted on its cut
    // layer; the route goes on on its other routing layer.
    std::int32_t routeVia(std::string_view name, std::int32_t layer) {
        // The DEF's own definition is preferred to a LEF via of the same name.
        const std::string key(name);
        auto found = defVias_.find(key);
        const ViaShape* shape = nullptr;
        if (found != defVias_.end()) {
            shape = &found->second;
        } else if (const auto lef = library_.vias.find(key); lef != library_.vias.end()) {
            shape = &lef->second;
        }
        if (shape == nullptr) {
            in_.fail("the via " + quoted(name) +
                     " is defined neither in the DEF's VIAS nor in a LEF");
        }
        std::size_t known = 0;
        for (const std::string& layerName : shape->layers)
            known += library_.layers.count(layerName);
        // Some of the via's layers may be missing from the LEF files and are skipped below, but if
        // all of them are, the via would vanish from the counts without a word.
        if (known == 0) {
            in_.fail("the via " + quoted(name) +
                     " joins no layer of the LEF files: its vias cannot be counted");
        }
        std::int32_t lowest = kNoLayer;
        std::int32_t highest = kNoLayer;
        for (const std::string& layerName : shape->layers) {
            const auto at = library_.layers.find(layerName);
            if (at == library_.layers.end()) continue;
            const auto order = static_cast<std::int32_t>(at->second.order);
            if (at->second.type == LayerValues::Type::cut) {
                // Vias are counted whole, while the second sum takes one over the number of cuts,
                // as parallel cuts share the current. A via with two cuts and one with a single
                // cut on the same layer give a count of 2 and a series value of 0.5 + 1 = 1.5.
                routeVias_[std::size_t(order)] += 1;
                routeSeries_[std::size_t(order)] += 1.0f / float(std::max(shape->cuts, 1u));
            } else if (at->second.type == LayerValues::Type::routing) {
                if (lowest == kNoLayer || order < lowest) lowest = order;
                if (highest == kNoLayer || order > highest) highest = order;
            }
        }
        // With routing layers of order 0 and 2 around a cut of order 1, a wire on 0 goes on at 2
        // and a wire on 2 at 0. A wire on a layer that is neither end of the via stays where it
        // is.
        if (layer == lowest) return highest == kNoLayer ? layer : highest;
        if (layer == highest) return lowest == kNoLayer ? layer : lowest;
        return layer;
    }

    // The routed wire of the net just written.
    void keepRoute(const std::string& item, std::uint64_t pinsBefore) {
        // All arrays grow together, one net at a time: the value of net n on layer k is at n *
        // layerCount + k. The pin count is what endNet() added, so it leaves out repeated and
        // power connections.
        routes_->names.emplace_back(std::string_view(item).substr(4));
        routes_->pins.push_back(std::uint32_t(writer_.counts().pins - pinsBefore));
        routes_->length.insert(routes_->length.end(), routeLength_.begin(), routeLength_.end());
        routes_->vias.insert(routes_->vias.end(), routeVias_.begin(), routeVias_.end());
        routes_->viaSeries.insert(routes_->viaSeries.end(), routeSeries_.begin(),
                                  routeSeries_.end());
    }

    // A connection "( OWNER PIN [+ SYNTHESIZED] )", kept until the net is read.
    void connection(const std::string& what) {
        // Only offsets into pendingText_ are stored, because a view would dangle when a later
        // append moves the string. On an empty text "( u1 A )" gives "u1A" with begin 0, ownerEnd
        // 2 and end 3.
        PendingConnection connection;
        connection.line = in_.line();
        connection.begin = static_cast<std::uint32_t>(pendingText_.size());
        pendingText_.append(in_.expectName(what, "component"));
        connection.ownerEnd = static_cast<std::uint32_t>(pendingText_.size());
        pendingText_.append(in_.expectName(what, "pin"));
        connection.end = static_cast<std::uint32_t>(pendingText_.size());
        for (std::string_view word = in_.expect(what); word != ")"; word = in_.expect(what)) {
            if (word == ";" || word == "(") in_.fail("connection without its ')'");
        }
        pending_.push_back(connection);
    }

    // A connection as read, before its names are looked up. The hash and the number are filled in
    // by resolveConnections(); the number is only a likely match, used for prefetching, and
    // resolve() does the binding look-up.
    struct PendingConnection {
        std::uint64_t line = 0;
        std::uint64_t hash = 0;
        std::uint32_t begin = 0;
        std::uint32_t ownerEnd = 0;
        std::uint32_t end = 0;
        std::uint32_t number = NameTable::kAbsent;
        bool repeated = false;  // the net named this pin before
    };

    // The view is valid only until pendingText_ next changes, that is until the next net is read.
    std::string_view ownerOf(const PendingConnection& c) const {
        return std::string_view(pendingText_).substr(c.begin, c.ownerEnd - c.begin);
    }
    std::string_view pinOf(const PendingConnection& c) const {
        return std::string_view(pendingText_).substr(c.ownerEnd, c.end - c.ownerEnd);
    }

    // Reports the connection's own line: by the time it is resolved, the reader has gone on to the
    // end of the net.
    [[noreturn]] void failAt(const PendingConnection& c, std::string reason) const {
        throw DesignError({in_.path(), c.line, std::move(reason)});
    }

    // Looks the net's components up in steps, each fetching the memory of all
    // connections before the next step reads it: with a million components
    // nearly every look-up misses the cache.
    void resolveConnections() {
        for (PendingConnection& c : pending_) {
            c.hash = NameTable::hashOf(ownerOf(c));
            components_.prefetchSlot(c.hash);
        }
        for (PendingConnection& c : pending_) {
            // The candidate is found by hash alone, without comparing names, so it may be a
            // different component. That costs at most a wasted prefetch.
            c.number = components_.candidate(c.hash);
            if (c.number != NameTable::kAbsent) {
                components_.prefetchStart(c.number);
                __builtin_prefetch(&placements_[c.number]);
            }
        }
        for (const PendingConnection& c : pending_) {
            if (c.number != NameTable::kAbsent) components_.prefetchText(c.number);
        }
        // Resolving in file order makes the pins reach the writer as the net lists them, and makes
        // the first faulty connection the one reported.
        for (const PendingConnection& c : pending_) {
            if (!c.repeated) resolve(c);
        }
    }

    // A pin that a net names again is written once, with a warning at the
    // line that repeats it: a tree would hang it from itself, and a SPEF
    // net cannot name it twice.
    void markRepeatedConnections(const std::string& item) {
        // Indices are sorted in place of the connections themselves, so pending_ keeps the file's
        // order for resolving.
        repeats_.clear();
        for (std::uint32_t i = 0; i < pending_.size(); ++i) repeats_.push_back(i);
        // Owner and pin are compared as a pair, since their joined text is ambiguous: "u1" with
        // "A" and "u" with "1A" both read "u1A".
        const auto key = [this](std::uint32_t i) {
            return std::make_pair(ownerOf(pending_[i]), pinOf(pending_[i]));
        };
        // Stability keeps equal connections in file order, so the earliest mention stays unmarked
        // and the later ones are the repeats. For A, B, A the sorted indices are 0, 2, 1, and
        // connection 2 is marked.
        std::stable_sort(repeats_.begin(), repeats_.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        const PendingConnection* first = nullptr;
        std::uint64_t repeated = 0;
        for (std::size_t k = 1; k < repeats_.size(); ++k) {
            if (key(repeats_[k]) != key(repeats_[k - 1])) continue;
            PendingConnection& again = pending_[repeats_[k]];
            again.repeated = true;
            // The loop meets repeats in name order, so the one on the earliest line has to be
            // searched for.
            if (first == nullptr || again.line < first->line) first = &again;
            ++repeated;
        }
        if (first == nullptr) return;
        // One warning a net, for the first few nets: a generated DEF may
        // repeat pins by the million.
        if (netsWithRepeats_++ < kNetsWithRepeatsNamed) {
            writer_.warn({in_.path(), first->line,
                          item + " names '( " + std::string(ownerOf(*first)) + " " +
                              std::string(pinOf(*first)) + " )' again" +
                              (repeated > 1 ? " (and " + std::to_string(repeated - 1) +
                                                  " more repeated connections)"
                                            : "") +
                              ": each pin written once"});
        }
    }

    // Turns one connection into a position and adds it. Power pins are dropped silently, whether
    // they belong to the design or to a cell; any other connection that cannot be placed ends the
    // import.
    void resolve(const PendingConnection& c) {
        const std::string_view owner = ownerOf(c);
        const std::string_view pinName = pinOf(c);
        // Nets marked USE POWER or GROUND have been dropped before this, so the form fails only in
        // the nets that remain.
        if (owner == "*") {
            failAt(c, "connections to every component ('( * PIN )') are not supported");
        }
        // "PIN" in any case, unless a component has that very name.
        if (keywordIs(owner, "PIN") &&
            (owner == "PIN" || components_.find(owner, c.hash) == NameTable::kAbsent)) {
            const std::uint32_t number = topLevelPins_.find(pinName);
            if (number == NameTable::kAbsent) {
                failAt(c, "unknown pin " + std::string(pinName) + " (not in PINS)");
            }
            const TopLevelPin& pin = pinRecords_[number];
            // Tested before the placement, so a power pin without a place does no harm.
            if (pin.power) return;
            if (!pin.placed) failAt(c, "pin " + std::string(pinName) + " is not placed");
            if (netlist_ != nullptr) netlist_->connectPort(pinName);
            addPin(c, "PIN", pinName, pin.doubled.x, pin.doubled.y, pin.driver, pin.direction,
                   pin.layerOrder, {});
            return;
        }
        const std::uint32_t number = components_.find(owner, c.hash);
        if (number == NameTable::kAbsent) {
            failAt(c, "unknown component " + std::string(owner) + " (not in COMPONENTS)");
        }
        const Component& component = placements_[number];
        // The error points at the component's own line, where the placement is missing, and names
        // the net's line in the text. at() finds an entry because component() records every
        // unplaced one.
        if (!component.placed) {
            throw DesignError({in_.path(), unplaced_.at(number),
                               "component " + std::string(owner) +
                                   " is not placed, but net connections use it (line " +
                                   std::to_string(c.line) + ")"});
        }
        const Macro& macro = library_.macros[component.macro];
        const MacroPin* pin = macro.findPin(pinName);
        if (pin == nullptr) {
            failAt(c, "unknown pin " + std::string(pinName) + " of component " +
                          std::string(owner) + " (macro " +
                          std::string(library_.names.name(component.macro)) + ")");
        }
        // Tested before hasShape, so a power pin that the LEF gives no shape is dropped and not
        // reported.
        if (pin->power) return;
        if (!pin->hasShape) {
            failAt(c, "pin " + std::string(pinName) + " of macro " +
                          std::string(library_.names.name(component.macro)) + " has no shape");
        }
        if (netlist_ != nullptr) netlist_->connectComponent(number, pinName);
        // The pin's centre is doubled, so the box it turns in has to be doubled as well.
        const DesignPoint turned =
            turnInBox(component.orientation, pin->doubledCentre, 2 * macro.width, 2 * macro.height);
        // Brings both parts to doubled millionths of a database unit. With 1000 units per micron,
        // a corner at 5000 and a doubled centre of 400000 give 2 * 5000000000 + 400000 * 1000 =
        // 10400000000; over 2 * 1000 * 10^6 that is 5.2 microns. Widening to 128 bits before
        // multiplying keeps the products from overflowing.
        addPin(c, owner, pinName, 2 * __int128{component.place.x} + __int128{turned.x} * *units_,
               2 * __int128{component.place.y} + __int128{turned.y} * *units_, pin->driver,
               pin->direction, pin->layerOrder, reachOf(*pin, component.orientation));
    }

    // A cell pin's shapes about its place, turned with the cell.
    static PinReach reachOf(const MacroPin& pin, Orientation orientation) {
        // E, W and their mirrored forms are quarter turns, which swap width and height; the other
        // orientations keep them. Dividing by 2e6 halves the box and converts to microns, so a
        // width of 400000 gives a reach of 0.2.
        const bool turned = orientation == Orientation::E || orientation == Orientation::W ||
                            orientation == Orientation::FE || orientation == Orientation::FW;
        const float width = float(double(pin.boxWidth) / 2e6);
        const float height = float(double(pin.boxHeight) / 2e6);
        return turned ? PinReach{height, width} : PinReach{width, height};
    }

    // Adds a pin at the exact position (x, y) / denominator_ microns.
    void addPin(const PendingConnection& c, std::string_view owner, std::string_view pin,
                __int128 x, __int128 y, bool driver, PinDirection direction,
                std::int32_t layerOrder, PinReach reach) {
        // No value means that the position does not fit the tree file's 32-bit coordinates. The
        // import then fails, because a clipped position would distort the net.
        const auto treeX = treeCoordinate(x, denominator_);
        const auto treeY = treeCoordinate(y, denominator_);
        if (!treeX || !treeY) {
            failAt(
                c,
                "pin " + std::string(owner) + "/" + std::string(pin) +
                    " lies beyond what the tree file can hold (over 214748.3647 microns from the "
                    "origin)");
        }
        writer_.addPin(owner, pin, *treeX, *treeY, driver, direction, layerOrder, reach);
    }

    TokenReader in_;
    // Serves only to bound the reservations made from declared counts.
    std::uint64_t fileBytes_;
    const CellLibrary& library_;
    NetFileWriter& writer_;
    DesignNetlist* netlist_;
    RoutedWires* routes_;
    std::unordered_map<std::string, ViaShape> defVias_;  // the DEF's VIAS
    std::vector<double> routeLength_;                    // of the net being read, by layer
    std::vector<float> routeVias_;
    std::vector<float> routeSeries_;
    // Empty until a UNITS statement is read or nets() falls back on the LEF value. Everything that
    // dereferences it runs from nets(), after that check.
    std::optional<std::int64_t> units_;
    __int128 denominator_ = 1;
    // Gives each component its number, which also indexes placements_, keys unplaced_ and
    // identifies the component to the netlist.
    NameTable components_;
    std::vector<Component> placements_;
    // Components without a placement, skipped unless a net uses them: their
    // lines, by number, so the first in the file comes first.
    std::map<std::uint32_t, std::uint64_t> unplaced_;
    NameTable topLevelPins_;
    std::vector<TopLevelPin> pinRecords_;
    // This and the two buffers below are cleared but not freed between nets, so their memory is
    // used again for the next net.
    std::vector<PendingConnection> pending_;  // the connections of the net being read
    std::string pendingText_;                 // their owners' and pins' names
    std::vector<std::uint32_t> repeats_;      // the connections in name order
    static constexpr std::uint64_t kNetsWithRepeatsNamed = 10;
    std::uint64_t netsWithRepeats_ = 0;
};

}  // namespace

// Runs one import from start to finish. Pass null for the netlist or the routes when they are not
// needed; without routes, via definitions and wiring are skipped.
void readDef(const std::string& path, const CellLibrary& library, NetFileWriter& writer,
             DesignNetlist* netlist, RoutedWires* routes) {
    // The reader is given only the descriptor, so the file object has to stay alive until run()
    // returns.
    const DesignFile file(path);
    DefReader(file.fd(), path, file.size(), library, writer, netlist, routes).run();
}
