/*
 * Pulls nets out of a SPEF text one at a time. next() walks the lines between nets, collecting
 * units, delimiter and name map, and hands a *D_NET line to readNet(), which gathers pins,
 * capacitors and resistors by section and at *END has measure() turn them into delays. nextLine()
 * feeds them all through words_, whose views are not to be used after the following nextLine()
 * call. A parsing method that fails records why through fail() and returns false; next() also
 * returns false at a good end, so its caller tells the two apart with failure().
 */
#include "spef/spef_reader.h"

#include "support/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;  // also the longest line

// The second character tells a keyword from a name map index: *CONN is a keyword, *12 an index,
// and a lone * is neither.
bool isKeyword(std::string_view word) {
    return word.size() >= 2 && word[0] == '*' &&
           ((word[1] >= 'A' && word[1] <= 'Z') || (word[1] >= 'a' && word[1] <= 'z') ||
            word[1] == '_');
}

bool isMapIndex(std::string_view word) {
    return word.size() >= 2 && word[0] == '*' && word[1] >= '0' && word[1] <= '9';
}

// A whole word that is a finite number, into `value`.
bool isNumber(std::string_view word, double& value) {
    const auto number = numberOf(word);
    if (number) value = *number;
    return number.has_value();
}

// "'WORD' REST", built by appending (GCC 12 warns, wrongly, on "'" + word).
std::string quoted(std::string_view word, std::string_view rest) {
    std::string text(1, '\'');
    text.append(word).append("' ").append(rest);
    return text;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The keywords of the header and of the sections between nets, which
// say nothing the figures need; any other keyword there is an error (a
// file cut inside one, or a line from another format).
bool isHeaderKeyword(std::string_view word) {
    static constexpr std::string_view kKnown[] = {
        "*SPEF",        "*DESIGN",  "*DATE",      "*VENDOR",        "*PROGRAM", "*VERSION",
        "*DESIGN_FLOW", "*DIVIDER", "*DELIMITER", "*BUS_DELIMITER", "*T_UNIT",  "*C_UNIT",
        "*R_UNIT",      "*L_UNIT",  "*POWER_DEF", "*EXTERNAL_DEF"};
    for (const std::string_view known : kKnown) {
        if (word == known) return true;
    }
    return false;
}

// Where the multiplier of a unit line ("*C_UNIT 1 PF") takes a value to
// femtofarads or ohms.
std::optional<double> unitScale(std::string_view number, std::string_view unit,
                                std::initializer_list<std::pair<std::string_view, double>> units) {
    // A multiplier that is no number becomes 0, so the one test below refuses it along with zero
    // and negative ones.
    const double multiplier = numberOf(number).value_or(0);
    if (!(multiplier > 0)) return std::nullopt;
    for (const auto& [name, scale] : units) {
        // Sizes are compared first because this form of std::equal reads as many characters of
        // name as unit has. Only unit is folded to upper case, so the table's names must be in
        // upper case: "10 pf" matches PF and gives 10 * 1e3 = 1e4 fF.
        if (unit.size() == name.size() &&
            std::equal(unit.begin(), unit.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            })) {
            return multiplier * scale;
        }
    }
    return std::nullopt;
}

}  // namespace

// Members are initialized in the order the class declares them, so lines_ reads path before path_
// moves it away. Declaring path_ ahead of lines_ would hand namedGzip() a moved-from string.
SpefReader::SpefReader(int fd, std::string path, double sinkLoad)
    : lines_(fd, InputStream::namedGzip(path), kBlockBytes - 1),
      path_(std::move(path)),
      sinkLoad_(sinkLoad) {}

// Keeps the first failure, since later ones may merely follow from it, and takes its line from
// line_; a caller that wants another line named sets line_ first. The false result lets callers
// write "return fail(...)".
bool SpefReader::fail(std::string reason) {
    if (!failure_) failure_ = Failure{path_, line_, std::move(reason)};
    return false;
}

// The next line that holds a word, split into words_ ("//" to the end of
// the line is a comment).
bool SpefReader::nextLine() {
    for (;;) {
        if (failure_) return false;
        std::string_view text;
        const BlockLines::Result result = lines_.next(text);
        // Set before the result is looked at, so that fail() below names the line just read.
        line_ = lines_.lines();
        if (result == BlockLines::Result::end) return false;
        if (result == BlockLines::Result::tooLong) return fail("line longer than 1 MiB");
        if (result == BlockLines::Result::failed) return fail(lines_.failure());
        const char* start = text.data();
        std::size_t length = text.size();
        // A UTF-8 byte-order mark before the first line is no text.
        if (line_ == 1 && length >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0) {
            start += 3;
            length -= 3;
        }
        // A line feed ends each line; a carriage return is only allowed before it.
        const void* carriage = std::memchr(start, '\r', length);
        if (carriage != nullptr && static_cast<const char*>(carriage) + 1 != start + length) {
            return fail(
                "a carriage return inside a line: lines end in a line feed (a file with "
                "carriage returns alone for line ends? convert it first)");
        }
        words_.clear();
        std::size_t i = 0;
        while (i < length) {
            while (i < length && isSpace(start[i])) ++i;
            if (i == length) break;
            // Tested only where a word begins, so the slashes in a//b stay part of that word.
            if (start[i] == '/' && i + 1 < length && start[i + 1] == '/') break;
            const std::size_t first = i;
            while (i < length && !isSpace(start[i])) {
                if (start[i] == '\\' && i + 1 < length) ++i;  // an escaped space is a name's
                ++i;
            }
            words_.emplace_back(start + first, i - first);
        }
        // Blank lines and lines with just a comment are passed over, which is why callers may use
        // words_[0] without a check.
        if (!words_.empty()) return true;
    }
}

bool SpefReader::value(std::string_view word, double scale, double& result) {
    // A number, or a triplet "best:typical:worst" of numbers, which gives
    // its typical value.
    const auto colon = word.find(':');
    bool read = false;
    if (colon == std::string_view::npos) {
        read = isNumber(word, result);
    } else {
        const auto second = word.find(':', colon + 1);
        double best = 0;
        double worst = 0;
        // All three parts must be numbers although one is used: "1:2:3" gives 2, while "1:2",
        // without a second colon, is refused.
        read = second != std::string_view::npos && isNumber(word.substr(0, colon), best) &&
               isNumber(word.substr(colon + 1, second - colon - 1), result) &&
               isNumber(word.substr(second + 1), worst);
    }
    if (!read) {
        return fail(quoted(word,
                           "where a number should be (a number, or a triplet of numbers "
                           "BEST:TYPICAL:WORST)"));
    }
    // Beyond any parasitic in any unit: sums and delays stay finite.
    result *= scale;
    // The negated <= refuses NaN as well. The limit applies after scaling: 2e27 in a file of PF is
    // 2e30 fF and fails. A negative value passes here; capacitor() and resistor() turn it down
    // themselves.
    if (!(std::fabs(result) <= 1e30)) {
        return fail(quoted(word, "is out of range (over 1e30 fF or ohm in the file's units)"));
    }
    return true;
}

// A name as the analyser reads it: the *NAME_MAP's name for "*N", escapes
// dropped, the pin of an instance after ':'.
bool SpefReader::nodeName(std::string_view word, std::string& name) {
    std::string raw;
    if (isMapIndex(word)) {
        std::size_t digits = 1;
        while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
        // The index ends at the first character that is no digit: for *12:A the key is *12, and
        // ":A" is appended to the mapped name before the delimiter is searched for.
        const auto found = nameMap_.find(std::string(word.substr(0, digits)));
        if (found == nameMap_.end()) {
            return fail(std::string(word.substr(0, digits)) + " is not in the *NAME_MAP");
        }
        raw = found->second;
        raw.append(word.substr(digits));
    } else {
        raw.assign(word);
    }
    // The last delimiter not escaped separates an instance from its pin.
    std::size_t delimiter = std::string::npos;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Stepping over the character after a backslash keeps an escaped delimiter from counting
        // as one.
        if (raw[i] == '\\') {
            ++i;
        } else if (raw[i] == delimiter_) {
            delimiter = i;
        }
    }
    name.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            // An escaped bracket stays escaped: "n\[5\]" is a net named so,
            // "n[5]" bit 5 of bus n.
            if (raw[i + 1] == '[' || raw[i + 1] == ']') name.push_back('\\');
            name.push_back(raw[++i]);
        } else {
            // With '/' as delimiter, top/u1/A becomes top/u1:A: the last one is replaced and the
            // earlier one stays.
            name.push_back(i == delimiter ? ':' : raw[i]);
        }
    }
    return true;
}

// Gives a node's index within the current net, adding the node on first sight. The size is taken
// before the insertion, so indexes run 0, 1, 2 in order of appearance and are positions in
// network_.capacitance and attached_ too; the three must grow together. The resolved name is left
// in scratch_, where connection() picks it up.
bool SpefReader::node(std::string_view word, std::uint32_t& index) {
    if (!nodeName(word, scratch_)) return false;
    const auto [at, added] =
        nodes_.try_emplace(scratch_, static_cast<std::uint32_t>(nodes_.size()));
    if (added) {
        network_.capacitance.push_back(0);
        attached_.push_back(false);
    }
    index = at->second;
    return true;
}

// Works on the line still in words_. Each unit has a flag beside its factor because the default
// factor of 1 is also a valid reading and could not show that the line was absent.
bool SpefReader::header() {
    const std::string_view keyword = words_[0];
    if (keyword == "*DELIMITER" && words_.size() >= 2 && words_[1].size() == 1) {
        delimiter_ = words_[1][0];
    } else if (keyword == "*C_UNIT") {
        const auto scale = words_.size() >= 3
                               ? unitScale(words_[1], words_[2],
                                           {{"FF", 1}, {"PF", 1e3}, {"NF", 1e6}, {"UF", 1e9}})
                               : std::nullopt;
        if (!scale) return fail("*C_UNIT must read '*C_UNIT N FF|PF|NF|UF'");
        capacitanceScale_ = *scale;
        capacitanceUnit_ = true;
    } else if (keyword == "*R_UNIT") {
        const auto scale = words_.size() >= 3
                               ? unitScale(words_[1], words_[2], {{"OHM", 1}, {"KOHM", 1e3}})
                               : std::nullopt;
        if (!scale) return fail("*R_UNIT must read '*R_UNIT N OHM|KOHM'");
        resistanceScale_ = *scale;
        resistanceUnit_ = true;
    } else if (keyword == "*DESIGN" && words_.size() >= 2) {
        design_.assign(words_[1]);
        if (design_.size() >= 2 && design_.front() == '"' && design_.back() == '"') {
            design_ = design_.substr(1, design_.size() - 2);
        }
    } else if (!isHeaderKeyword(keyword)) {
        return fail(quoted(keyword, "is not a keyword of a SPEF header (a file cut short?)"));
    }
    return true;  // the rest of the header says nothing the figures need
}

bool SpefReader::skipToEnd(std::string_view what) {
    // At the end of the file line_ has moved on, so the opening line is kept for the message. A
    // failure that nextLine() recorded keeps its own line.
    const std::uint64_t start = line_;
    while (nextLine()) {
        if (words_[0] == "*END") return true;
    }
    if (!failure_) {
        line_ = start;
        return fail("file ends inside " + std::string(what) + " (no *END)");
    }
    return false;
}

// A net's entries need the units they are in.
bool SpefReader::unitsKnown() {
    if (capacitanceUnit_ && resistanceUnit_) return true;
    return fail(std::string("no ") + (capacitanceUnit_ ? "*R_UNIT" : "*C_UNIT") +
                " before the first net: a SPEF header states its units (*C_UNIT N FF|PF|NF|UF "
                "and *R_UNIT N OHM|KOHM)");
}

bool SpefReader::next(SpefNetFigures& net) {
    // Hides the class's Section within this method. Every call starts with no section open, so map
    // entries that follow a net need a *NAME_MAP line of their own.
    enum class Section { none, nameMap, skipped };
    Section section = Section::none;
    while (nextLine()) {
        const std::string_view keyword = words_[0];
        // The first line that holds a word must begin with *SPEF. It is only checked here and then
        // goes on to header() like other keywords.
        if (!started_) {
            started_ = true;
            if (keyword != "*SPEF")
                return fail(quoted(keyword, "where a SPEF file starts with *SPEF"));
        }
        if (keyword == "*D_NET") {
            if (!unitsKnown()) return false;
            ++nets_;
            return readNet(net);
        }
        if (keyword == "*R_NET") {
            if (!unitsKnown()) return false;
            // Counted before the body is skipped; a file with nothing but reduced nets therefore
            // passes the "holds no net" test below.
            ++reducedNets_;
            if (!skipToEnd("*R_NET")) return false;
            section = Section::none;
        } else if (keyword == "*NAME_MAP") {
            section = Section::nameMap;
        } else if (keyword == "*PORTS" || keyword == "*PHYSICAL_PORTS" ||
                   keyword == "*POWER_NETS" || keyword == "*GROUND_NETS" || keyword == "*DEFINE" ||
                   keyword == "*PDEFINE" || keyword == "*VARIATION_PARAMETERS") {
            // Entries are passed over until the next keyword. One that begins with an index such
            // as *12 is no keyword, so it does not end the section.
            section = Section::skipped;
        } else if (isKeyword(keyword)) {
            if (!header()) return false;
            section = Section::none;
        } else if (section == Section::nameMap) {
            if (!isMapIndex(keyword) || words_.size() < 2) {
                return fail("a *NAME_MAP entry must read '*N NAME'");
            }
            // The name is stored as written, backslashes included, because nodeName() needs them
            // to tell an escaped delimiter from a real one. emplace leaves an existing entry alone
            // and reports false, which reveals the duplicate.
            if (!nameMap_.emplace(std::string(keyword), std::string(words_[1])).second) {
                return fail(std::string(keyword) + " is in the *NAME_MAP twice");
            }
        } else if (section != Section::skipped) {
            return fail(quoted(keyword,
                               "where a keyword (*D_NET, *NAME_MAP, ...) should start "
                               "the line"));
        }
    }
    if (failure_) return false;
    line_ = 0;
    if (!started_) return fail("empty: a SPEF file starts with *SPEF");
    if (nets_ == 0 && reducedNets_ == 0) return fail("holds no net (no *D_NET)");
    return false;
}

// Expects the *D_NET line in words_ and reads through the matching *END. The containers are
// cleared rather than replaced so that their storage serves the next net; nodes_,
// network_.capacitance and attached_ share their indexes and must be emptied together.
bool SpefReader::readNet(SpefNetFigures& net) {
    if (words_.size() < 3) return fail("*D_NET must read '*D_NET NET TOTAL'");
    if (!nodeName(words_[1], net.name)) return false;
    net.line = line_;
    if (!value(words_[2], capacitanceScale_, net.total)) return false;
    net.capacitance = 0;
    net.resistance = 0;
    nodes_.clear();
    network_.capacitance.clear();
    attached_.clear();
    network_.resistors.clear();
    couplings_.clear();
    connections_.clear();
    const std::string what = "*D_NET " + net.name;
    Section section = Section::head;
    while (nextLine()) {
        const std::string_view keyword = words_[0];
        if (keyword == "*END") {
            noteTotal(net);
            return measure(net);
        }
        if (keyword == "*CONN") {
            section = Section::conn;
        } else if (keyword == "*CAP") {
            section = Section::cap;
        } else if (keyword == "*RES") {
            section = Section::res;
        } else if (keyword == "*INDUC") {
            section = Section::skipped;
        } else if (section == Section::conn && (keyword == "*P" || keyword == "*I")) {
            if (!connection(keyword)) return false;
        } else if (section == Section::conn &&
                   (keyword == "*C" || keyword == "*L" || keyword == "*S" || keyword == "*D" ||
                    keyword == "*N")) {
            // An entry's attributes on a line of their own, or an internal
            // node's coordinates.
        } else if (isKeyword(keyword)) {
            return fail(quoted(keyword, "inside " + what + " (its *END is missing?)"));
        } else if (section == Section::cap) {
            if (!capacitor(net)) return false;
        } else if (section == Section::res) {
            if (!resistor(net)) return false;
        } else if (section == Section::head) {
            return fail(quoted(keyword, "where *CONN, *CAP or *RES should begin"));
        }
        // *INDUC entries say nothing the figures need.
    }
    if (!failure_) {
        // Points at the net's opening line, as the end of the file would not show which net was
        // left open.
        line_ = net.line;
        return fail("file ends inside " + what + " (no *END)");
    }
    return false;
}

// A *D_NET total that is not the sum of its capacitances (beyond the
// rounding of printed figures) says the file is not what it seems.
void SpefReader::noteTotal(const SpefNetFigures& net) {
    const double larger = std::max(net.total, net.capacitance);
    // The margin is 1% of the larger figure: 100 stated against 99 summed passes, 100 against 98.5
    // differs by 1.5 and is noted. The small constant lets two totals near zero agree. A mismatch
    // is counted, not treated as a failure.
    if (std::fabs(net.total - net.capacitance) <= 0.01 * larger + 1e-9) return;
    // The old count is tested, so the text is built for the first such net and later ones only
    // raise the count.
    if (wrongTotals_++ > 0) return;
    char figures[96];
    std::snprintf(figures, sizeof figures, "%.6g fF stated, %.6g fF in its *CAP", net.total,
                  net.capacitance);
    firstWrongTotal_ =
        "*D_NET " + net.name + " at line " + std::to_string(net.line) + ": " + figures;
}

// "*P PORT I|O|B" or "*I PIN I|O|B", each pin once.
bool SpefReader::connection(std::string_view keyword) {
    if (words_.size() < 3 || (words_[2] != "I" && words_[2] != "O" && words_[2] != "B")) {
        return fail("a *CONN entry must read '*P PORT I|O|B' or '*I PIN I|O|B'");
    }
    Connection connection;
    // Taken before node() can add the pin: an index below this number means the name was already
    // seen in this net.
    const std::size_t known = nodes_.size();
    if (!node(words_[1], connection.node)) return false;
    // The flag alone does not prove a repeat, since a *RES section read before *CONN sets it as
    // well; the list decides. For a new node the search is spared.
    if (connection.node < known && attached_[connection.node]) {
        for (const Connection& listed : connections_) {
            if (listed.node == connection.node) {
                return fail(scratch_ + " is listed twice in *CONN");
            }
        }
    }
    // The two directions are seen from opposite sides: a cell's output pin drives the net, and so
    // does a port through which the signal enters the design. A pin marked B is not taken as a
    // driver.
    connection.drives = keyword == "*I" ? words_[2] == "O" : words_[2] == "I";
    connection.name = scratch_;
    attached_[connection.node] = true;
    connections_.push_back(std::move(connection));
    return true;
}

// "ID NODE VALUE" to ground, or "ID NODE NODE VALUE" coupling.
bool SpefReader::capacitor(SpefNetFigures& net) {
    // The word count chooses between the two forms, so it must be exact; resistor() has one form
    // and ignores words after its value.
    if (words_.size() != 3 && words_.size() != 4) {
        return fail("a *CAP entry must read 'ID NODE VALUE' or 'ID NODE NODE VALUE'");
    }
    double femtofarads = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (!value(words_.back(), capacitanceScale_, femtofarads)) return false;
    if (femtofarads < 0) return fail(quoted(words_.back(), "is a negative capacitance"));
    if (!node(words_[1], a)) return false;
    if (words_.size() == 3) {
        network_.capacitance[a] += femtofarads;
    } else {
        if (!node(words_[2], b)) return false;
        // Which end receives the capacitance is left to measure(), because *RES usually follows
        // *CAP and attached_ is not complete until *END.
        couplings_.push_back({a, b, femtofarads});
    }
    // A coupling capacitance counts in full here, whichever node it is later placed on.
    net.capacitance += femtofarads;
    return true;
}

// "ID NODE NODE VALUE".
bool SpefReader::resistor(SpefNetFigures& net) {
    if (words_.size() < 4) return fail("a *RES entry must read 'ID NODE NODE VALUE'");
    double ohms = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (!value(words_[3], resistanceScale_, ohms)) return false;
    if (ohms < 0) return fail(quoted(words_[3], "is a negative resistance"));
    if (!node(words_[1], a) || !node(words_[2], b)) return false;
    // A resistor marks both ends as the net's own nodes. A capacitor does not, since the far end
    // of a coupling may belong to another net.
    attached_[a] = true;
    attached_[b] = true;
    network_.resistors.push_back({a, b, ohms});
    net.resistance += ohms;
    return true;
}

// Runs once the whole net is read, as it relies on the final attached_ flags and the full pin
// list. It fills the pin and delay fields of net, clearing what the previous net left there.
bool SpefReader::measure(SpefNetFigures& net) {
    // A coupling capacitance counts on the node that is this net's.
    for (const Coupling& c : couplings_) {
        // The second node is chosen only when it is attached and the first is not. If both or
        // neither are attached, the first takes the whole value, so nothing is counted twice.
        network_.capacitance[attached_[c.a] || !attached_[c.b] ? c.a : c.b] += c.femtofarads;
    }
    net.pins = connections_.size();
    net.sinks.clear();
    net.unreached.clear();
    net.driver.clear();
    // The list's size stands for "no driver found", as no valid index can equal it.
    std::size_t driver = connections_.size();
    for (std::size_t k = 0; k < connections_.size(); ++k) {
        if (connections_[k].drives) {
            driver = k;
            break;
        }
    }
    // A net without a driver is no failure: all its pins are listed as unreached and driver stays
    // empty.
    if (driver == connections_.size()) {
        for (const Connection& c : connections_) net.unreached.push_back(c.name);
        return true;
    }
    net.driver = connections_[driver].name;
    load_.assign(network_.capacitance.size(), 0);
    for (std::size_t k = 0; k < connections_.size(); ++k) {
        // Every pin but the chosen driver gets the sink load, including further pins that could
        // drive; those are reported as sinks below as well.
        if (k != driver) load_[connections_[k].node] += sinkLoad_;
    }
    if (auto fault = elmoreDelays(network_, connections_[driver].node, load_, elmore_, delay_)) {
        // line_ stands at *END by now, so the message is moved back to the net's first line.
        line_ = net.line;
        return fail("*D_NET " + net.name + ": " + *fault);
    }
    for (std::size_t k = 0; k < connections_.size(); ++k) {
        if (k == driver) continue;
        const Connection& c = connections_[k];
        // A NaN delay marks a pin that the resistors do not connect to the driver; it is listed by
        // name instead of being given a figure.
        if (!std::isnan(delay_[c.node])) {
            net.sinks.emplace_back(c.name, delay_[c.node]);
        } else {
            net.unreached.push_back(c.name);
        }
    }
    return true;
}
