#include "commands/calibrate_command.h"

#include "support/number_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "design/cell_library.h"
#include "design/design_error.h"
#include "design/lef_reader.h"
#include "design/routed_wires.h"
#include "parasitics/layer_file.h"
#include "parasitics/layer_stack.h"
#include "parasitics/layered_wire.h"
#include "parasitics/least_squares.h"
#include "parasitics/wire_model.h"
#include "parasitics/wire_network.h"
#include "spef/spef_comparison.h"
#include "spef/spef_file.h"
#include "spef/spef_names.h"
#include "spef/spef_reader.h"
#include "support/circuit_files.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/output_buffer.h"
#include "support/replacement_file.h"
#include "support/same_file.h"
#include "support/standard_output.h"
#include "tree/named_tree_reader.h"
#include "tree/tree_figures.h"

namespace {

// A value as the layer file holds it, so that the figures measured are those
// of the file written.
double asWritten(double value) {
    return numberOf(figureText(value)).value_or(value);
}

class Calibration {
  public:
    explicit Calibration(const CalibrateRequest& request)
        : request_(request), out_(STDOUT_FILENO) {}

    std::optional<Failure> run() {
        if (auto failure = outputIsAnInput()) return failure;
        // The extraction is read for the fit and for the figures before and after.
        if (!request_.extracted.empty() && !regularFile(request_.extracted) &&
            ::access(request_.extracted.c_str(), F_OK) == 0) {
            return Failure{request_.extracted, 0,
                           "not a regular file: the calibration reads the extraction "
                           "three times"};
        }
        if (auto failure = readDesign()) return failure;
        if (auto failure = chooseLayers()) return failure;
        if (auto failure = priors()) return failure;
        if (!request_.extracted.empty()) {
            if (auto failure = fitExtraction()) return failure;
        }
        if (auto failure = effectiveValues()) return failure;
        DirectoryLock lock(notesOnStandardError());
        if (auto failure =
                lock.lock(circuitFolderOf(request_.circuitName), DirectoryLock::Mode::shared,
                          /*missingIsFine=*/true)) {
            return failure;
        }
        if (auto failure = viaScale()) return failure;
        ReplacementFile file(request_.output);
        tellStaleRemoved(file, notesOnStandardError());
        if (file.fd() < 0) return file.failure();
        OutputBuffer text(file.fd());
        text.append(layerFileText());
        if (!text.flush()) return Failure{request_.output, 0, std::strerror(text.error())};
        writeFigures();
        if (!request_.extracted.empty()) {
            if (auto failure = quality()) return failure;
        }
        // The figures reach standard output before OUT is committed: a run
        // whose figures were lost leaves the old OUT as it was.
        if (!out_.flush()) {
            noteStandardOutputFailure(out_.error());
            standardOutputFailed_ = true;
            return Failure{"standard output", 0, std::strerror(out_.error())};
        }
        if (!file.commit()) return file.failure();
        return std::nullopt;
    }

    /// Whether the run failed on standard output, which says so itself.
    bool standardOutputFailed() const { return standardOutputFailed_; }

  private:
    // OUT replaces a file: never one the calibration reads (the layer file
    // may be refined in place).
    std::optional<Failure> outputIsAnInput() const {
        struct stat out {};
        if (::stat(request_.output.c_str(), &out) != 0) return std::nullopt;
        std::vector<std::string> inputs = request_.lefs;
        inputs.push_back(request_.design);
        if (!request_.extracted.empty()) inputs.push_back(request_.extracted);
        for (const std::string& input : inputs) {
            struct stat in {};
            if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
                in.st_ino == out.st_ino && S_ISREG(out.st_mode)) {
                return Failure{request_.output, 0,
                               "is " + input + ", which the calibration reads: name another OUT"};
            }
        }
        return std::nullopt;
    }

    bool routed(std::size_t n) const {
        const float* length = routes_.lengthOf(n);
        const float* vias = routes_.viasOf(n);
        for (std::size_t k = 0; k < stack_->size(); ++k) {
            if (length[k] > 0 || vias[k] > 0) return true;
        }
        return false;
    }
    bool routing(std::size_t k) const { return stack_->routing(k); }
    bool cut(std::size_t k) const { return stack_->cut(k); }
    const LayerFile* file() const { return request_.layerFile.empty() ? nullptr : &file_; }

    std::optional<Failure> readDesign() {
        try {
            for (const std::string& lef : request_.lefs) readLef(lef, library_);
        } catch (const DesignError& error) {
            return error.failure();
        }
        library_.resolvePinLayers();
        if (!request_.layerFile.empty()) {
            if (auto failure = readLayerFile(request_.layerFile, library_, file_)) return failure;
        }
        if (auto failure = readPinFacts(request_.design, library_, designPins_, &routes_)) {
            return failure;
        }
        const std::size_t m = library_.layers.size();
        stack_.emplace(library_);
        length_.assign(m, 0);
        vias_.assign(m, 0);
        for (std::size_t n = 0; n < routes_.nets(); ++n) {
            for (std::size_t k = 0; k < m; ++k) {
                length_[k] += routes_.lengthOf(n)[k];
                vias_[k] += routes_.viasOf(n)[k];
            }
            pins_ += routes_.pins[n];
        }
        double any = 0;
        for (std::size_t k = 0; k < m; ++k) {
            any += length_[k] + vias_[k];
            if (routing(k)) routedLength_ += length_[k];
        }
        if (any == 0) {
            return Failure{request_.design, 0,
                           "no routed wires: its NETS have no ROUTED, FIXED or COVER "
                           "paths (--calibrate reads a routed design)"};
        }
        return std::nullopt;
    }

    // --wire-layers, else the horizontal and the vertical layer with the
    // most routed wire.
    std::optional<Failure> chooseLayers() {
        horizontal_ = request_.horizontal;
        vertical_ = request_.vertical;
        if (!horizontal_.empty()) return std::nullopt;
        double most[2] = {0, 0};
        for (std::size_t k = 0; k < stack_->size(); ++k) {
            if (!routing(k)) continue;
            const auto direction = stack_->layer(k)->direction;
            const int side = direction == LayerValues::Direction::horizontal ? 0
                             : direction == LayerValues::Direction::vertical ? 1
                                                                             : -1;
            if (side < 0 || length_[k] <= most[side]) continue;
            most[side] = length_[k];
            (side == 0 ? horizontal_ : vertical_) = stack_->name(k);
        }
        if (horizontal_.empty() || vertical_.empty()) {
            return Failure{request_.design, 0,
                           "its routes use no HORIZONTAL and VERTICAL layer pair of "
                           "the LEF: name the estimate's layers with --wire-layers "
                           "HLAYER,VLAYER"};
        }
        return std::nullopt;
    }

    // The LEF's values (with the layer file's), where it has them; a layer
    // that carries routed wire must have them unless the extraction fits them.
    std::optional<Failure> priors() {
        const std::size_t m = stack_->size();
        priorR_.assign(m, 0);
        priorC_.assign(m, 0);
        known_.assign(m, false);
        std::vector<std::string> notes;
        std::string lacking;  // every used layer without values, in one failure
        std::string lines;
        for (std::size_t k = 0; k < m; ++k) {
            std::optional<std::string> missing;
            if (routing(k)) {
                missing = layerWireValues(library_, stack_->name(k), file(), priorR_[k], priorC_[k],
                                          notes);
            } else if (cut(k)) {
                const auto ohms = cutResistance(library_, stack_->name(k), file());
                if (ohms) priorR_[k] = *ohms;
                if (!ohms) missing = "the CUT layer has no RESISTANCE";
            } else {
                continue;
            }
            known_[k] = !missing;
            const bool used = length_[k] > 0 || vias_[k] > 0;
            if (missing && used && request_.extracted.empty()) {
                lacking += (lacking.empty() ? "" : "; ") + stack_->name(k) + ": " + *missing;
                lines += std::string(lines.empty() ? "'" : ", '") +
                         (routing(k) ? "routing " + stack_->name(k) + " R_OHM_PER_UM C_FF_PER_UM'"
                                     : "cut " + stack_->name(k) + " R_OHM_PER_CUT'");
            }
        }
        if (!lacking.empty()) {
            return Failure{"--calibrate", 0,
                           "the routes use layers without values: " + lacking +
                               " (give them with --layer-rc FILE: " + lines +
                               "; or fit them with --extracted SPEF)"};
        }
        fitR_ = priorR_;
        fitC_ = priorC_;
        return std::nullopt;
    }

    // Each net's C and R in the extraction against its routed wire: C per
    // micron of each layer (with its coupling, as the extraction sees it), R
    // per micron and ohms per cut.
    std::optional<Failure> fitExtraction() {
        // Only routed nets: a net without wire has nothing to fit.
        std::unordered_map<std::string, std::size_t> byName;
        std::uint64_t routedNets = 0;
        for (std::size_t n = 0; n < routes_.nets(); ++n) {
            if (!routed(n)) continue;
            byName.emplace(readName(routes_.names[n]), n);
            ++routedNets;
        }
        const int fd = ::open(request_.extracted.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return openFailure(request_.extracted, errno);
        SpefReader reader(fd, request_.extracted, 0);
        const std::size_t m = stack_->size();
        // The nets in both, by their place among the routes; their rows are
        // made from the routes when the fit asks.
        std::vector<std::size_t> nets;
        Samples capacitance{m, {}, {}};
        Samples resistance{m, {}, {}};
        SpefNetFigures net;
        while (reader.next(net)) {
            const auto found = byName.find(net.name);
            if (found == byName.end()) {
                ++leftOut_;
                continue;
            }
            nets.push_back(found->second);
            capacitance.y.push_back(net.capacitance);
            resistance.y.push_back(net.resistance);
        }
        ::close(fd);
        if (reader.failure()) return reader.failure();
        matched_ = nets.size();
        if (matched_ == 0) {
            return Failure{
                request_.extracted, 0,
                "holds no net of " + request_.design + ": is it the extraction of that design?"};
        }
        if (!reader.design().empty() && !designPins_.design.empty() &&
            reader.design() != designPins_.design) {
            return Failure{request_.extracted, 0,
                           "is the extraction of the design " + reader.design() + ", not " +
                               designPins_.design + " of " + request_.design};
        }
        if (2 * matched_ < routedNets) {
            return Failure{request_.extracted, 0,
                           "holds only " + std::to_string(matched_) + " of the " +
                               std::to_string(routedNets) + " routed nets of " + request_.design +
                               ": is it the extraction of that design?"};
        }
        capacitance.row = [&](std::size_t i, double* row) {
            const float* length = routes_.lengthOf(nets[i]);
            for (std::size_t k = 0; k < m; ++k) row[k] = routing(k) ? length[k] : 0;
        };
        resistance.row = [&](std::size_t i, double* row) {
            const float* length = routes_.lengthOf(nets[i]);
            const float* series = routes_.seriesOf(nets[i]);
            for (std::size_t k = 0; k < m; ++k)
                row[k] = routing(k) ? length[k] : cut(k) ? series[k] : 0;
        };
        const LinearFit c = fitRelative(capacitance, priorC_);
        const LinearFit r = fitRelative(resistance, priorR_);
        partialC_ = partialRSquared(capacitance, priorC_);
        partialR_ = partialRSquared(resistance, priorR_);
        fitC_ = c.coefficients;
        fitR_ = r.coefficients;
        rSquaredC_ = c.rSquared;
        rSquaredR_ = r.rSquared;
        rmsLogC_ = c.rmsLog;
        rmsLogR_ = r.rmsLog;
        return std::nullopt;
    }

    // The estimate runs all wire on two layers: each takes the values of all
    // the routed wire of its direction, by length.
    std::optional<Failure> effectiveValues() {
        const std::string* chosen[2] = {&horizontal_, &vertical_};
        const LayerValues::Direction directions[2] = {LayerValues::Direction::horizontal,
                                                      LayerValues::Direction::vertical};
        for (int side = 0; side < 2; ++side) {
            double length = 0, r = 0, c = 0;
            for (std::size_t k = 0; k < stack_->size(); ++k) {
                if (!routing(k) || stack_->layer(k)->direction != directions[side]) continue;
                length += length_[k];
                r += fitR_[k] * length_[k];
                c += fitC_[k] * length_[k];
            }
            const std::int32_t own = library_.layerOrderOf(*chosen[side]);
            if (own == kNoLayer) {
                return Failure{"--wire-layers " + *chosen[side], 0,
                               "no such LAYER in the LEF files"};
            }
            if (length > 0) {
                calibrated_.routing[*chosen[side]] = {asWritten(r / length), asWritten(c / length)};
            } else {
                calibrated_.routing[*chosen[side]] = {asWritten(fitR_[std::size_t(own)]),
                                                      asWritten(fitC_[std::size_t(own)])};
            }
        }
        for (std::size_t k = 0; k < stack_->size(); ++k) {
            if (cut(k) && (known_[k] || vias_[k] > 0))
                calibrated_.cut[stack_->name(k)] = asWritten(fitR_[k]);
        }
        return std::nullopt;
    }

    // The routed vias' ohms against those the estimate's via model gives on
    // NAME's trees: the factor that makes them agree in total.
    std::optional<Failure> viaScale() {
        WireValues wire;
        std::vector<std::string> notes;
        const WireLayerRequest layers{horizontal_, vertical_, &calibrated_};
        if (auto failure = wireValuesOfLayers(library_, layers, wire, notes)) return failure;
        WireValues plain = wire;
        plain.vias.active = false;
        const std::string netPath = netPathOf(request_.circuitName);
        const std::string treePath = treePathOf(request_.circuitName);
        const int netFd = ::open(netPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (netFd < 0 && errno == ENOENT) {
            return Failure{netPath, 0,
                           "no such file: the estimate's trees are NAME's, imported "
                           "from the DEF first (velmora --from-def DEF --lef LEF "
                           "--topology KIND " +
                               request_.circuitName + ")"};
        }
        if (netFd < 0) return openFailure(netPath, errno);
        const int treeFd = ::open(treePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (treeFd < 0) {
            const int error = errno;
            ::close(netFd);
            return openFailure(treePath, error);
        }
        NamedTreeReader reader(netFd, netPath, treeFd, treePath);
        std::string circuit;
        std::optional<Failure> failure = reader.readHeader(circuit);
        NamedTree net;
        WireNetwork network;
        PinLayerCursor cursor(designPins_, request_.design, request_.circuitName);
        directions_.clear();
        layers_.clear();
        double withVias = 0;
        double withoutVias = 0;
        while (!failure && reader.next(net)) {
            const std::int16_t* pinLayers = cursor.next(net, failure);
            if (failure) break;
            // The pins' facts in the net file's order, for the estimate's SPEF.
            directions_.insert(directions_.end(), cursor.directions(),
                               cursor.directions() + net.pinNames.size());
            layers_.insert(layers_.end(), pinLayers, pinLayers + net.pinNames.size());
            if (net.pinNames.size() < 2) continue;
            for (const bool vias : {true, false}) {
                if (auto fault = buildWireNetwork(net, vias ? wire : plain, pinLayers, network)) {
                    failure = Failure{treePath, 0, *fault};
                    break;
                }
                double& sum = vias ? withVias : withoutVias;
                for (const auto& resistor : network.resistors) sum += resistor.ohms;
            }
            TreeFigures figures;
            if (!failure && !measureTree(net.nodes, nullptr, figures)) {
                treeLength_ += double(figures.wirelength) / kTreeUnitsPerNetUnit;
            }
        }
        if (!failure && reader.failure()) failure = reader.failure();
        if (!failure) failure = cursor.finish();
        ::close(netFd);
        ::close(treeFd);
        if (failure) return failure;
        double routed = 0;
        for (std::size_t n = 0; n < routes_.nets(); ++n) {
            for (std::size_t k = 0; k < stack_->size(); ++k) {
                if (cut(k)) routed += fitR_[k] * routes_.seriesOf(n)[k];
            }
        }
        estimatedVias_ = withVias - withoutVias;
        routedVias_ = routed;
        calibrated_.viaScale = asWritten(estimatedVias_ > 0 ? routed / estimatedVias_ : 1);
        return std::nullopt;
    }

    std::string layerFileText() const {
        std::string text = "# velmora --calibrate on " + request_.design;
        if (!request_.extracted.empty()) text += " and " + request_.extracted;
        text += "\n# The estimate runs all wire on " + horizontal_ + " (horizontal) and " +
                vertical_ +
                " (vertical): each carries the values of all the routed wire of its "
                "direction.\n# Each routing layer's own fit: LAYER SHARE_OF_LENGTH "
                "R_OHM_PER_UM C_FF_PER_UM\n";
        for (std::size_t k = 0; k < stack_->size(); ++k) {
            if (!routing(k) || length_[k] == 0) continue;
            text += "#   " + stack_->name(k) + " " + figureText(length_[k] / routedLength_) + " " +
                    figureText(fitR_[k]) + " " + figureText(fitC_[k]) + "\n";
        }
        for (const std::string* layer : {&horizontal_, &vertical_}) {
            const auto& wire = calibrated_.routing.at(*layer);
            text += "routing " + *layer + " " + figureText(wire.resistance) + " " +
                    figureText(wire.capacitance) + "\n";
        }
        for (std::size_t k = 0; k < stack_->size(); ++k) {
            const auto found = calibrated_.cut.find(stack_->name(k));
            if (cut(k) && found != calibrated_.cut.end())
                text += "cut " + stack_->name(k) + " " + figureText(found->second) + "\n";
        }
        text += "# the routed vias' ohms over those the estimate's via model gives\n";
        text += "via-scale " + figureText(*calibrated_.viaScale) + "\n";
        return text;
    }

    void line(const std::string& key, const std::string& value) {
        out_.append(keyValueLine(key, value));
    }

    void writeFigures() {
        double vias = 0;
        for (std::size_t k = 0; k < stack_->size(); ++k) vias += cut(k) ? vias_[k] : 0;
        line("nets_routed", std::to_string(routes_.nets()));
        line("pins", std::to_string(pins_));
        line("routed_length", figureText(routedLength_));
        line("tree_length", figureText(treeLength_));
        line("vias_per_pin", figureText(pins_ > 0 ? vias / double(pins_) : 0));
        line("horizontal", horizontal_);
        line("vertical", vertical_);
        for (std::size_t k = 0; k < stack_->size(); ++k) {
            const bool used = length_[k] > 0 || vias_[k] > 0;
            if (!used) continue;
            if (routing(k)) {
                line("layer_" + stack_->name(k) + "_share", figureText(length_[k] / routedLength_));
                line("layer_" + stack_->name(k) + "_r", figureText(fitR_[k]));
                line("layer_" + stack_->name(k) + "_c", figureText(fitC_[k]));
                if (!partialR_.empty()) {
                    line("layer_" + stack_->name(k) + "_r_r_squared", figureText(partialR_[k]));
                    line("layer_" + stack_->name(k) + "_c_r_squared", figureText(partialC_[k]));
                }
            } else if (cut(k)) {
                line("cut_" + stack_->name(k) + "_vias_per_pin",
                     figureText(pins_ > 0 ? vias_[k] / double(pins_) : 0));
                line("cut_" + stack_->name(k) + "_r", figureText(fitR_[k]));
                if (!partialR_.empty())
                    line("cut_" + stack_->name(k) + "_r_r_squared", figureText(partialR_[k]));
            }
        }
        if (!request_.extracted.empty()) {
            line("nets_fitted", std::to_string(matched_));
            line("nets_left_out", std::to_string(leftOut_));
            line("fit_c_r_squared", figureText(rSquaredC_));
            line("fit_r_r_squared", figureText(rSquaredR_));
            line("fit_c_rms_log", figureText(rmsLogC_));
            line("fit_r_rms_log", figureText(rmsLogR_));
        }
        line("vias_routed_ohms", figureText(routedVias_));
        line("vias_estimated_ohms", figureText(estimatedVias_));
        line("via_scale", figureText(*calibrated_.viaScale));
    }

    // The estimate against the extraction, with the LEF's values and with
    // the calibrated ones.
    std::optional<Failure> quality() {
        // Before: the LEF's values with the layer file read at the start, said
        // as the import says them.
        WireValues before;
        std::vector<std::string> notes;
        if (auto failure =
                wireValuesOfLayers(library_, {horizontal_, vertical_, file()}, before, notes)) {
            return failure;
        }
        for (const std::string& note : notes) reportNote("--wire-layers", note);
        WireValues after;
        notes.clear();
        if (auto failure = wireValuesOfLayers(library_, {horizontal_, vertical_, &calibrated_},
                                              after, notes)) {
            return failure;
        }
        ComparisonFigures figures[2];
        const WireValues* wires[2] = {&before, &after};
        for (int k = 0; k < 2; ++k) {
            if (auto failure = compareEstimate(*wires[k], figures[k])) return failure;
        }
        const char* when[2] = {"_before", "_after"};
        for (int k = 0; k < 2; ++k) {
            const std::pair<const char*, const RatioStatistics*> kinds[] = {
                {"c", &figures[k].capacitance},
                {"r", &figures[k].resistance},
                {"elmore", &figures[k].elmore}};
            for (const auto& [name, statistics] : kinds) {
                const auto median = statistics->percentile(0.5);
                const auto rms = statistics->rmsLog();
                line(std::string(name) + "_median" + when[k], median ? figureText(*median) : "-");
                line(std::string(name) + "_rms_log" + when[k], rms ? figureText(*rms) : "-");
            }
        }
        return std::nullopt;
    }

    // The SPEF of NAME's trees with `wire`, in memory, against the extraction.
    std::optional<Failure> compareEstimate(const WireValues& wire, ComparisonFigures& figures) {
        const int fd = ::memfd_create("velmora-estimate", MFD_CLOEXEC);
        if (fd < 0) {
            return Failure{"--calibrate", 0,
                           std::string("cannot hold the estimate: ") + std::strerror(errno)};
        }
        const std::string netPath = netPathOf(request_.circuitName);
        const std::string treePath = treePathOf(request_.circuitName);
        auto failure =
            writeSpef({netPath, netPath, treePath, treePath, request_.circuitName}, fd,
                      "the estimate", wire, {request_.jobs, &directions_, &layers_, nullptr});
        if (!failure && ::lseek(fd, 0, SEEK_SET) != 0) {
            failure = Failure{"the estimate", 0, std::strerror(errno)};
        }
        if (!failure) {
            const int reference = ::open(request_.extracted.c_str(), O_RDONLY | O_CLOEXEC);
            if (reference < 0) {
                failure = openFailure(request_.extracted, errno);
            } else {
                // The extraction's warnings once; the estimate's design is NAME.
                ComparedFiles files;
                files.estimateFd = fd;
                files.estimate = "the estimate";
                files.referenceFd = reference;
                files.reference = request_.extracted;
                files.sinkLoad = request_.sinkLoad;
                if (!compared_) files.notes = notesOnStandardError();
                files.warnOfDesigns = false;
                const std::vector<std::string> every;
                NetComparison comparison(every);
                failure = compareSpefFiles(files, comparison, {});
                if (!failure) figures = comparison.figures();
                compared_ = true;
                ::close(reference);
            }
        }
        ::close(fd);
        return failure;
    }

    const CalibrateRequest& request_;
    OutputBuffer out_;
    CellLibrary library_;
    LayerFile file_;
    DesignPins designPins_;
    PinDirections directions_;  // NAME's pins', in its net file's order
    PinLayers layers_;
    RoutedWires routes_;
    std::optional<LayerStack> stack_;  // once the LEF files are read
    std::vector<double> length_;       // routed, by layer
    double routedLength_ = 0;          // on all routing layers
    std::vector<double> vias_;
    std::uint64_t pins_ = 0;
    std::string horizontal_;
    std::string vertical_;
    std::vector<double> priorR_, priorC_, fitR_, fitC_;
    std::vector<bool> known_;
    std::vector<double> partialC_, partialR_;  // each layer's partial R^2, with the extraction
    std::uint64_t matched_ = 0;
    std::uint64_t leftOut_ = 0;  // extracted nets the DEF does not route
    double rSquaredC_ = 0;
    double rSquaredR_ = 0;
    double rmsLogC_ = 0;
    double rmsLogR_ = 0;
    double treeLength_ = 0;
    double routedVias_ = 0;
    double estimatedVias_ = 0;
    LayerFile calibrated_;
    bool standardOutputFailed_ = false;
    bool compared_ = false;  // the extraction's warnings are given once
};

}  // namespace

CalibrateStatus calibrate(const CalibrateRequest& request) {
    Calibration calibration(request);
    if (auto failure = calibration.run()) {
        if (!calibration.standardOutputFailed()) reportFailure(*failure);
        return CalibrateStatus::failed;
    }
    return CalibrateStatus::calibrated;
}
