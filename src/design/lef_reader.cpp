#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "design/cell_library.h"
#include "design/design_file.h"
#include "design/token_reader.h"

const MacroPin* Macro::findPin(std::string_view name) const {
    for (const MacroPin& pin : pins) {
        if (pin.name == name) return &pin;
    }
    return nullptr;
}

namespace {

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

class LefReader {
  public:
    LefReader(int fd, const std::string& path, CellLibrary& library)
        : in_(fd, path), library_(library) {}

    void run() {
        for (std::string_view word = in_.next(); !word.empty(); word = in_.next()) {
            if (word == "MACRO") {
                macro();
            } else if (word == "UNITS") {
                units();
            } else if (word == "END") {
                const std::string_view what = in_.expect("END");
                if (what == "LIBRARY") return;
                in_.fail("'END " + std::string(what) + "' without its block");
            } else if (word == "LAYER" || word == "VIA" || word == "VIARULE" || word == "SITE" ||
                       word == "NONDEFAULTRULE" || word == "ARRAY") {
                in_.skipBlock(in_.expect(word));
            } else if (word == "PROPERTYDEFINITIONS" || word == "SPACING" || word == "IRDROP" ||
                       word == "NOISETABLE" || word == "CORRECTIONTABLE" || word == "DIELECTRIC" ||
                       word == "BEGINEXT") {
                skipSection(word);
            } else {
                in_.skipStatement(word);
            }
        }
    }

  private:
    void skipSection(std::string_view word) {
        if (word == "BEGINEXT") {
            while (in_.expect("BEGINEXT") != "ENDEXT") {
            }
            return;
        }
        in_.skipBlock(word);
    }

    std::int64_t number(std::string_view what) {
        const std::string_view word = in_.expect(what);
        const auto value = parseMicro(word);
        if (!value) in_.fail(quoted(word) + " is not a number (in " + std::string(what) + ")");
        return *value;
    }

    void units() {
        for (;;) {
            const std::string_view word = in_.expect("UNITS (no 'END UNITS')");
            if (word == "END") {
                in_.expect("UNITS");
                return;
            }
            if (word != "DATABASE") {
                in_.skipStatement("UNITS");
                continue;
            }
            in_.expect("DATABASE MICRONS");
            const std::string_view value = in_.expect("DATABASE MICRONS");
            const auto units = parseWhole(value);
            if (!units || *units <= 0) {
                in_.fail(quoted(value) + " is not a number of database units");
            }
            library_.databaseMicrons = *units;
            library_.databaseMicronsFile = in_.path();
            in_.skipStatement("UNITS");
        }
    }

    void macro() {
        const std::string name(in_.expect("MACRO"));
        const std::uint32_t index = library_.names.add(name);
        if (index == NameTable::kAbsent) in_.fail("MACRO " + name + " is defined twice");
        Macro macro;
        DesignPoint origin;
        const std::string what = "MACRO " + name + " (no 'END " + name + "')";
        for (;;) {
            const std::string_view word = in_.expect(what);
            if (word == "END") {
                const std::string_view end = in_.expect(what);
                if (end != name) in_.fail("'END " + std::string(end) + "' inside MACRO " + name);
                break;
            }
            if (word == "SIZE") {
                macro.width = number("SIZE");
                if (in_.expect("SIZE") != "BY") in_.fail("SIZE needs 'W BY H'");
                macro.height = number("SIZE");
                endStatement("SIZE");
            } else if (word == "ORIGIN") {
                origin.x = number("ORIGIN");
                origin.y = number("ORIGIN");
                endStatement("ORIGIN");
            } else if (word == "PIN") {
                macro.pins.push_back(pin());
            } else if (word == "OBS" || word == "DENSITY") {
                const std::string block(word);
                while (in_.expect(block) != "END") {
                }
            } else {
                in_.skipStatement(word);
            }
        }
        // ORIGIN may come after the pins: shift them once the macro is read.
        for (MacroPin& pin : macro.pins) {
            pin.doubledCentre.x += 2 * origin.x;
            pin.doubledCentre.y += 2 * origin.y;
        }
        library_.macros.push_back(std::move(macro));
    }

    void endStatement(std::string_view what) {
        if (in_.expect(what) != ";") in_.fail(std::string(what) + " does not end with ';'");
    }

    MacroPin pin() {
        MacroPin pin;
        pin.name = in_.expect("PIN");
        const std::string what = "PIN " + pin.name + " (no 'END " + pin.name + "')";
        Box box;
        for (;;) {
            const std::string_view word = in_.expect(what);
            if (word == "END") {
                const std::string_view end = in_.expect(what);
                if (end != pin.name)
                    in_.fail("'END " + std::string(end) + "' inside PIN " + pin.name);
                break;
            }
            if (word == "DIRECTION") {
                pin.driver = in_.expect("DIRECTION") == "OUTPUT";
                in_.skipStatement("DIRECTION");
            } else if (word == "USE") {
                const std::string_view use = in_.expect("USE");
                pin.power = use == "POWER" || use == "GROUND";
                in_.skipStatement("USE");
            } else if (word == "PORT") {
                port(box);
            } else {
                in_.skipStatement(word);
            }
        }
        if (!box.empty()) {
            pin.hasShape = true;
            pin.doubledCentre = {box.xlo + box.xhi, box.ylo + box.yhi};
        }
        return pin;
    }

    void port(Box& box) {
        for (;;) {
            const std::string_view word = in_.expect("PORT (no 'END')");
            if (word == "END") return;
            if (word == "RECT" || word == "POLYGON" || word == "PATH" || word == "VIA") {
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
        if (word == "MASK") {
            in_.expect(what);
            word = in_.expect(what);
        }
        if (word == "ITERATE") in_.fail(what + " ITERATE is not supported");
        std::int64_t coordinates[2];
        int count = 0;
        int points = 0;
        for (; word != ";"; word = in_.expect(what)) {
            const auto value = parseMicro(word);
            if (!value) {
                if (what == "VIA" && points > 0) continue;  // the via's name
                in_.fail(quoted(word) + " is not a number (in " + what + ")");
            }
            coordinates[count++] = *value;
            if (count == 2) {
                box.add({coordinates[0], coordinates[1]});
                count = 0;
                ++points;
            }
        }
        if (count != 0 || points == 0) in_.fail(what + " needs whole points");
    }

    TokenReader in_;
    CellLibrary& library_;
};

}  // namespace

void readLef(const std::string& path, CellLibrary& library) {
    const DesignFile file(path);
    LefReader(file.fd(), path, library).run();
}
