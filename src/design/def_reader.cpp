#include "design/def_reader.h"

#include <algorithm>
#include <optional>

#include "design/design_file.h"
#include "design/token_reader.h"

namespace {

struct Component {
    DesignPoint place;  // the placed box's lower-left corner, in 10^-6 database units
    std::uint32_t macro = 0;
    Orientation orientation = Orientation::N;
};

struct TopLevelPin {
    DesignPoint doubled;  // twice its position, in 10^-6 database units
    bool placed = false;
    bool driver = false;  // DIRECTION INPUT: the design's input drives the net
    bool power = false;
};

class DefReader {
  public:
    DefReader(int fd, const std::string& path, const CellLibrary& library, NetFileWriter& writer)
        : in_(fd, path), library_(library), writer_(writer) {}

    void run() {
        for (;;) {
            const std::string_view word = in_.next();
            if (word.empty()) in_.fail("file ends without 'END DESIGN'");
            if (word == "END") {
                const std::string_view what = in_.expect("END");
                if (what == "DESIGN") return;
                in_.fail("'END " + std::string(what) + "' without its section");
            } else if (word == "UNITS") {
                units();
            } else if (word == "COMPONENTS") {
                components();
            } else if (word == "PINS") {
                pins();
            } else if (word == "NETS") {
                nets();
            } else if (word == "SPECIALNETS" || word == "VIAS" || word == "NONDEFAULTRULES" ||
                       word == "REGIONS" || word == "PINPROPERTIES" || word == "BLOCKAGES" ||
                       word == "SLOTS" || word == "FILLS" || word == "SCANCHAINS" ||
                       word == "GROUPS" || word == "STYLES" || word == "PROPERTYDEFINITIONS") {
                in_.skipBlock(std::string(word));
            } else if (word == "BEGINEXT") {
                while (in_.expect("BEGINEXT (no 'ENDEXT')") != "ENDEXT") {
                }
            } else {
                in_.skipStatement(word);
            }
        }
    }

  private:
    [[noreturn]] void notANumber(std::string_view word, std::string_view what) {
        in_.fail(quoted(word) + " is not a number (in " + std::string(what) + ")");
    }

    std::int64_t number(std::string_view what) {
        const std::string_view word = in_.expect(what);
        const auto value = parseMicro(word);
        if (!value) notANumber(word, what);
        return *value;
    }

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

    void units() {
        if (in_.expect("UNITS") != "DISTANCE" || in_.expect("UNITS") != "MICRONS") {
            in_.fail("UNITS must read 'UNITS DISTANCE MICRONS N ;'");
        }
        const std::string_view word = in_.expect("UNITS");
        const auto value = parseWhole(word);
        if (!value || *value <= 0) in_.fail(quoted(word) + " is not a number of database units");
        units_ = *value;
        in_.skipStatement("UNITS");
    }

    // Skips the rest of a "+ KEYWORD ..." item: returns the "+" or ";" after it.
    std::string_view skipItem(std::string_view what) {
        for (;;) {
            const std::string_view word = in_.expect(what);
            if (word == "+" || word == ";") return word;
        }
    }

    // "COMPONENTS N ;" and "PINS N ;": N, as a hint for the tables.
    std::uint32_t declaredCount(std::string_view what) {
        const std::string_view word = in_.expect(what);
        const auto count = parseWhole(word);
        if (word != ";") in_.skipStatement(what);
        constexpr std::int64_t kMostReserved = std::int64_t{1} << 24;  // a wrong count costs little
        return count
                   ? static_cast<std::uint32_t>(std::clamp<std::int64_t>(*count, 0, kMostReserved))
                   : 0;
    }

    void components() {
        const std::uint32_t count = declaredCount("COMPONENTS");
        components_.reserve(count);
        placements_.reserve(count);
        forEachItem("COMPONENTS", "a component '- NAME MACRO'",
                    [this](const std::string& what) { component(what); });
    }

    // The items of a section, each "- ... ;", up to "END SECTION".
    template <class Item>
    void forEachItem(const std::string& section, const std::string& item, Item read) {
        const std::string what = section + " (no 'END " + section + "')";
        for (;;) {
            const std::string_view word = in_.expect(what);
            if (word == "END") {
                if (in_.expect(what) != section) in_.fail("'END " + section + "' expected");
                return;
            }
            if (word != "-") in_.fail(quoted(word) + " where " + item + " should start");
            read(what);
        }
    }

    void component(const std::string& what) {
        const std::uint64_t line = in_.line();
        const std::string name(in_.expect(what));
        // Its slot is fetched while the rest of the line is read.
        const std::uint64_t hash = NameTable::hashOf(name);
        components_.prefetchSlot(hash);
        const std::string_view macroName = in_.expect(what);
        Component component;
        component.macro = library_.names.find(macroName);
        if (component.macro == NameTable::kAbsent) {
            in_.fail("component " + name + ": unknown macro " + std::string(macroName) +
                     " (not in any LEF)");
        }
        bool placed = false;
        std::string_view word = in_.expect(what);
        while (word != ";") {
            if (word != "+")
                in_.fail(quoted(word) + " where '+' or ';' should follow in component " + name);
            const std::string_view item = in_.expect(what);
            if (item == "PLACED" || item == "FIXED" || item == "COVER") {
                component.place = point("component placement");
                component.orientation = orientation("component placement");
                placed = true;
                word = in_.expect(what);
            } else {
                word = skipItem(what);
            }
        }
        if (!placed) throw DesignError({in_.path(), line, "component " + name + " is not placed"});
        if (components_.add(name, hash) == NameTable::kAbsent) {
            throw DesignError({in_.path(), line, "component " + name + " is defined twice"});
        }
        placements_.push_back(component);
    }

    void pins() {
        topLevelPins_.reserve(declaredCount("PINS"));
        forEachItem("PINS", "a pin '- NAME'", [this](const std::string& what) { pin(what); });
    }

    // The first shape of a top-level pin: LAYER or POLYGON points, or a VIA's.
    std::optional<DesignPoint> shapeCentre(const std::string& item, std::string_view& word,
                                           const std::string& what) {
        std::int64_t lo[2] = {INT64_MAX, INT64_MAX};
        std::int64_t hi[2] = {INT64_MIN, INT64_MIN};
        bool any = false;
        in_.expect(what);  // the layer or via name
        for (word = in_.expect(what); word != "+" && word != ";"; word = in_.expect(what)) {
            if (word != "(") continue;  // MASK n, SPACING d, DESIGNRULEWIDTH d
            const DesignPoint p{number(item), number(item)};
            if (in_.expect(what) != ")") in_.fail(std::string(item) + " needs points '( x y )'");
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
            any = true;
        }
        if (!any) return std::nullopt;
        return DesignPoint{lo[0] + hi[0], lo[1] + hi[1]};
    }

    void pin(const std::string& what) {
        const std::uint64_t line = in_.line();
        const std::string name(in_.expect(what));
        TopLevelPin pin;
        std::optional<DesignPoint> centre;  // doubled
        DesignPoint place;
        Orientation o = Orientation::N;
        std::string_view word = in_.expect(what);
        while (word != ";") {
            if (word != "+")
                in_.fail(quoted(word) + " where '+' or ';' should follow in pin " + name);
            const std::string_view item = in_.expect(what);
            if (item == "DIRECTION") {
                pin.driver = in_.expect(what) == "INPUT";
                word = skipItem(what);
            } else if (item == "USE") {
                const std::string_view use = in_.expect(what);
                pin.power = use == "POWER" || use == "GROUND";
                word = skipItem(what);
            } else if ((item == "LAYER" || item == "POLYGON" || item == "VIA") && !centre) {
                centre = shapeCentre(std::string(item), word, what);
            } else if ((item == "PLACED" || item == "FIXED" || item == "COVER") && !pin.placed) {
                place = point("pin placement");
                o = orientation("pin placement");
                pin.placed = true;
                word = in_.expect(what);
            } else {
                word = skipItem(what);
            }
        }
        const DesignPoint turned = turnAboutOrigin(o, centre.value_or(DesignPoint{}));
        pin.doubled = {2 * place.x + turned.x, 2 * place.y + turned.y};
        if (topLevelPins_.add(name) == NameTable::kAbsent) {
            throw DesignError({in_.path(), line, "pin " + name + " is defined twice"});
        }
        pinRecords_.push_back(pin);
    }

    void nets() {
        in_.skipStatement("NETS");
        if (!units_) {
            if (!library_.databaseMicrons) {
                in_.fail(
                    "no UNITS: the DEF has no 'UNITS DISTANCE MICRONS' and no LEF has 'UNITS "
                    "DATABASE MICRONS'");
            }
            units_ = *library_.databaseMicrons;
        }
        denominator_ = __int128{2} * *units_ * kMicro;
        forEachItem("NETS", "a net '- NAME'", [this](const std::string& what) { net(what); });
    }

    void net(const std::string& what) {
        const std::string_view name = in_.expect(what);
        if (name == "MUSTJOIN") {  // a pin that must join a net named elsewhere
            in_.skipStatement(what);
            return;
        }
        writer_.beginNet(name);
        pending_.clear();
        pendingText_.clear();
        std::string_view word = in_.expect(what);
        for (; word == "("; word = in_.expect(what)) connection(what);
        bool power = false;
        while (word != ";") {
            if (word != "+") {
                in_.fail(quoted(word) +
                         " where a connection '( COMPONENT PIN )', '+' or ';' should follow");
            }
            const std::string_view item = in_.expect(what);
            if (item == "USE") {
                const std::string_view use = in_.expect(what);
                power = power || use == "POWER" || use == "GROUND";
            }
            word = skipItem(what);
        }
        if (power) return;
        resolveConnections();
        writer_.endNet();
    }

    // A connection "( OWNER PIN [+ SYNTHESIZED] )", kept until the net is read.
    void connection(const std::string& what) {
        PendingConnection connection;
        connection.line = in_.line();
        connection.begin = static_cast<std::uint32_t>(pendingText_.size());
        pendingText_.append(in_.expect(what));
        connection.ownerEnd = static_cast<std::uint32_t>(pendingText_.size());
        pendingText_.append(in_.expect(what));
        connection.end = static_cast<std::uint32_t>(pendingText_.size());
        for (std::string_view word = in_.expect(what); word != ")"; word = in_.expect(what)) {
            if (word == ";" || word == "(") in_.fail("connection without its ')'");
        }
        pending_.push_back(connection);
    }

    struct PendingConnection {
        std::uint64_t line = 0;
        std::uint64_t hash = 0;
        std::uint32_t begin = 0;
        std::uint32_t ownerEnd = 0;
        std::uint32_t end = 0;
        std::uint32_t number = NameTable::kAbsent;
    };

    std::string_view ownerOf(const PendingConnection& c) const {
        return std::string_view(pendingText_).substr(c.begin, c.ownerEnd - c.begin);
    }
    std::string_view pinOf(const PendingConnection& c) const {
        return std::string_view(pendingText_).substr(c.ownerEnd, c.end - c.ownerEnd);
    }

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
            c.number = components_.candidate(c.hash);
            if (c.number != NameTable::kAbsent) {
                components_.prefetchStart(c.number);
                __builtin_prefetch(&placements_[c.number]);
            }
        }
        for (const PendingConnection& c : pending_) {
            if (c.number != NameTable::kAbsent) components_.prefetchText(c.number);
        }
        for (const PendingConnection& c : pending_) resolve(c);
    }

    void resolve(const PendingConnection& c) {
        const std::string_view owner = ownerOf(c);
        const std::string_view pinName = pinOf(c);
        if (owner == "*") {
            failAt(c, "connections to every component ('( * PIN )') are not supported");
        }
        if (owner == "PIN") {
            const std::uint32_t number = topLevelPins_.find(pinName);
            if (number == NameTable::kAbsent) {
                failAt(c, "unknown pin " + std::string(pinName) + " (not in PINS)");
            }
            const TopLevelPin& pin = pinRecords_[number];
            if (pin.power) return;
            if (!pin.placed) failAt(c, "pin " + std::string(pinName) + " is not placed");
            addPin(c, "PIN", pinName, pin.doubled.x, pin.doubled.y, pin.driver);
            return;
        }
        const std::uint32_t number = components_.find(owner, c.hash);
        if (number == NameTable::kAbsent) {
            failAt(c, "unknown component " + std::string(owner) + " (not in COMPONENTS)");
        }
        const Component& component = placements_[number];
        const Macro& macro = library_.macros[component.macro];
        const MacroPin* pin = macro.findPin(pinName);
        if (pin == nullptr) {
            failAt(c, "unknown pin " + std::string(pinName) + " of component " +
                          std::string(owner) + " (macro " +
                          std::string(library_.names.name(component.macro)) + ")");
        }
        if (pin->power) return;
        if (!pin->hasShape) {
            failAt(c, "pin " + std::string(pinName) + " of macro " +
                          std::string(library_.names.name(component.macro)) + " has no shape");
        }
        const DesignPoint turned =
            turnInBox(component.orientation, pin->doubledCentre, 2 * macro.width, 2 * macro.height);
        addPin(c, owner, pinName, 2 * __int128{component.place.x} + __int128{turned.x} * *units_,
               2 * __int128{component.place.y} + __int128{turned.y} * *units_, pin->driver);
    }

    // Adds a pin at the exact position (x, y) / denominator_ microns.
    void addPin(const PendingConnection& c, std::string_view owner, std::string_view pin,
                __int128 x, __int128 y, bool driver) {
        const auto treeX = treeCoordinate(x, denominator_);
        const auto treeY = treeCoordinate(y, denominator_);
        if (!treeX || !treeY) {
            failAt(
                c,
                "pin " + std::string(owner) + "/" + std::string(pin) +
                    " lies beyond what the tree file can hold (over 214748.3647 microns from the "
                    "origin)");
        }
        writer_.addPin(owner, pin, *treeX, *treeY, driver);
    }

    TokenReader in_;
    const CellLibrary& library_;
    NetFileWriter& writer_;
    std::optional<std::int64_t> units_;
    __int128 denominator_ = 1;
    NameTable components_;
    std::vector<Component> placements_;
    NameTable topLevelPins_;
    std::vector<TopLevelPin> pinRecords_;
    std::vector<PendingConnection> pending_;  // the connections of the net being read
    std::string pendingText_;                 // their owners' and pins' names
};

}  // namespace

void readDef(const std::string& path, const CellLibrary& library, NetFileWriter& writer) {
    const DesignFile file(path);
    DefReader(file.fd(), path, library, writer).run();
}
