/*
 * Calibrates the wire values of routing layers against a routed design and, if one is given, its
 * extraction, then writes them as a layer file. The steps run in a fixed order: read the design,
 * fit the layers, scale the vias on the circuit's imported trees, write the results. Each step
 * leaves state in the Calibration object that later ones use without checking, such as
 * calibration_ and the per-pin lists that readTrees fills for compareEstimate. The first Failure
 * returned ends the run, and the output file is replaced only as the last act.
 */
#include "commands/calibrate_command.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "design/cell_library.h"
#include "design/design_error.h"
#include "design/design_pins.h"
#include "design/lef_reader.h"
#include "design/name_text.h"
#include "design/routed_wires.h"
#include "parasitics/layer_calibration.h"
#include "parasitics/layer_file.h"
#include "parasitics/wire_density.h"
#include "parasitics/wire_model.h"
#include "parasitics/wire_network.h"
#include "spef/spef_comparison.h"
#include "spef/spef_file.h"
#include "spef/spef_reader.h"
#include "support/circuit_files.h"
#include "support/directory_lock.h"
#include "support/failure.h"
#include "support/number_text.h"
#include "support/output_buffer.h"
#include "support/replacement_file.h"
#include "support/same_file.h"
#include "support/standard_output.h"
#include "tree/named_tree_reader.h"
#include "tree/tree_figures.h"

namespace {

// One object serves one run. It keeps a reference to the request, which must therefore outlive it.
class Calibration {
  public:
    explicit Calibration(const CalibrateRequest& request)
        : request_(request), out_(STDOUT_FILENO) {}

    std::optional<Failure> run() {
        // The extraction is read for the fit and for the figures before and after.
        if (!request_.extracted.empty() && !regularFile(request_.extracted) &&
            ::access(request_.extracted.c_str(), F_OK) == 0) {
            // A pipe would be drained by the first of those readings. A path that does not exist
            // gets past this test and is reported when readExtraction opens it.
            return Failure{request_.extracted, 0,
                           "not a regular file: the calibration reads the extraction "
                           "three times"};
        }
        if (auto failure = readDesign()) return failure;
        if (auto failure = fitValues()) return failure;
        // Only the steps from here on read the circuit's files. The lock lives until run()
        // returns, so it covers scaleVias as well as the later readings of the same trees in
        // compareEstimate. A missing folder is let through so that scaleVias can answer with its
        // hint on importing the trees.
        DirectoryLock lock(notesOnStandardError());
        if (auto failure =
                lock.lock(circuitFolderOf(request_.circuitName), DirectoryLock::Mode::shared,
                          /*missingIsFine=*/true)) {
            return failure;
        }
        if (auto failure = scaleVias()) return failure;
        return writeResults();
    }

    /// Whether the run failed on standard output, which says so itself.
    bool standardOutputFailed() const { return standardOutputFailed_; }

  private:
    // Null means that no layer file was given, which callers could not tell from an empty file_.
    const LayerFile* file() const { return request_.layerFile.empty() ? nullptr : &file_; }

    std::optional<Failure> readDesign() {
        try {
            // readLef reports by exception, unlike the other readers called here, so its error is
            // turned into a returned Failure.
            for (const std::string& lef : request_.lefs) readLef(lef, library_);
        } catch (const DesignError& error) {
            return error.failure();
        }
        // Runs once every LEF is in the library, and before the layer file and the design are read
        // against it.
        library_.resolvePinLayers();
        if (!request_.layerFile.empty()) {
            if (auto failure = readLayerFile(request_.layerFile, library_, file_)) return failure;
        }
        if (auto failure = readPinFacts(request_.design, library_, designPins_, &routes_)) {
            return failure;
        }
        // Constructed only now because its arguments have just been filled. Every later step
        // dereferences calibration_ unchecked, so none may run unless readDesign has succeeded.
        calibration_.emplace(library_, file(), routes_, request_.design);
        return calibration_->tally();
    }

    // The layers' values: the LEF's, fitted to the extraction where there is one.
    std::optional<Failure> fitValues() {
        if (auto failure = calibration_->chooseLayers(request_.horizontal, request_.vertical)) {
            return failure;
        }
        // The priors are told whether an extraction follows. Without one, the fit below is skipped
        // and effectiveValues works from the priors alone.
        if (auto failure = calibration_->priors(!request_.extracted.empty())) return failure;
        if (!request_.extracted.empty()) {
            std::vector<LayerCalibration::ExtractedNet> nets;
            if (auto failure = readExtraction(nets)) return failure;
            calibration_->fit(nets);
        }
        return calibration_->effectiveValues();
    }

    // Each extracted net the DEF routes, by its place among the routes.
    std::optional<Failure> readExtraction(std::vector<LayerCalibration::ExtractedNet>& nets) {
        // Only routed nets: a net without wire has nothing to fit.
        std::unordered_map<std::string, std::size_t> byName;
        std::uint64_t routedNets = 0;
        for (std::size_t n = 0; n < routes_.nets(); ++n) {
            if (!calibration_->routed(n)) continue;
            // Names are looked up in the form readName gives them, here and in treeTermsOf. If two
            // routed nets shared a name, the first would keep the entry while routedNets counted
            // both.
            byName.emplace(readName(routes_.names[n]), n);
            ++routedNets;
        }
        const int fd = ::open(request_.extracted.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return openFailure(request_.extracted, errno);
        SpefReader reader(fd, request_.extracted, 0);
        SpefNetFigures net;
        while (reader.next(net)) {
            const auto found = byName.find(net.name);
            if (found == byName.end()) {
                // An extracted net that the design does not route is counted and skipped, not
                // treated as an error. Only too few matches overall make the run fail, in
                // extractionOfTheDesign.
                ++calibration_->leftOut;
                continue;
            }
            // The fit refers to the net by its index among the routes, while extracted_ keeps the
            // same figures by name for treeTermsOf, which knows only the tree's net name.
            nets.push_back({found->second, net.capacitance, net.resistance});
            extracted_.emplace(net.name, std::make_pair(net.capacitance, net.resistance));
        }
        ::close(fd);
        // next() returns false at the end of the file and on a failure alike, so the reader is
        // asked which it was before the matches are judged.
        if (reader.failure()) return reader.failure();
        calibration_->matched = nets.size();
        return extractionOfTheDesign(reader.design(), nets.size(), routedNets);
    }

    std::optional<Failure> extractionOfTheDesign(const std::string& design, std::uint64_t matched,
                                                 std::uint64_t routedNets) const {
        // Tested first because the half test below would let it through when the design has no
        // routed net: 2 * 0 < 0 is false.
        if (matched == 0) {
            return Failure{
                request_.extracted, 0,
                "holds no net of " + request_.design + ": is it the extraction of that design?"};
        }
        // The design names are compared only when both files give one.
        if (!design.empty() && !designPins_.design.empty() && design != designPins_.design) {
            return Failure{request_.extracted, 0,
                           "is the extraction of the design " + design + ", not " +
                               designPins_.design + " of " + request_.design};
        }
        // At least half of the routed nets must match. With 101 routed nets, 50 matches fail since
        // 100 < 101, and 51 pass since 102 is not below 101.
        if (2 * matched < routedNets) {
            return Failure{request_.extracted, 0,
                           "holds only " + std::to_string(matched) + " of the " +
                               std::to_string(routedNets) + " routed nets of " + request_.design +
                               ": is it the extraction of that design?"};
        }
        return std::nullopt;
    }

    // The routed vias' ohms against those the estimate's via model gives on
    // NAME's trees: the factor that makes them agree in total.
    std::optional<Failure> scaleVias() {
        WireValues wire;
        std::vector<std::string> notes;
        const WireLayerRequest layers{calibration_->horizontal(), calibration_->vertical(),
                                      &calibration_->calibrated()};
        if (auto failure = wireValuesOfLayers(library_, layers, wire, notes)) return failure;
        const std::string netPath = netPathOf(request_.circuitName);
        const std::string treePath = treePathOf(request_.circuitName);
        const int netFd = ::open(netPath.c_str(), O_RDONLY | O_CLOEXEC);
        // Only a missing net file gets the hint on how to import the trees. Other errors, and a
        // missing tree file, are reported as plain open failures.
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
            // close() may overwrite errno, so the reason for the failed open is saved first.
            const int error = errno;
            ::close(netFd);
            return openFailure(treePath, error);
        }
        double estimated = 0;
        // treeTerms must come before readTrees, which calls treeTermsOf for the nets and needs
        // coupling_, pitch_ and density_ in place.
        std::optional<Failure> failure = treeTerms(wire);
        if (!failure) failure = readTrees(netFd, treeFd, wire, estimated);
        ::close(netFd);
        ::close(treeFd);
        if (failure) return failure;
        // `estimated` and the via ohms inside terms_ come from the same pass over the trees, both
        // measured before this scaling.
        calibration_->scaleVias(estimated);
        // Without an extraction terms_ is empty here, and the note below is held back because
        // there was nothing to fit to.
        calibration_->fitTreeModel(terms_);
        if (!extracted_.empty() && !calibration_->treeModelFitted()) {
            reportNote("--calibrate",
                       std::to_string(terms_.size()) + " of " + request_.circuitName +
                           "'s trees have a net in the extraction, fewer than the " +
                           std::to_string(kTreeModelNets) +
                           " the estimate's model is fitted on: the routed fit's values kept");
        }
        return std::nullopt;
    }

    // With an extraction, the room for each net's terms of the estimate's
    // model (see treeTermsOf): each layer's coupling a micron, the pitches,
    // and the other nets' wire around each net.
    std::optional<Failure> treeTerms(const WireValues& wire) {
        if (extracted_.empty()) return std::nullopt;
        const std::string* names[2] = {&calibration_->horizontal(), &calibration_->vertical()};
        for (int k = 0; k < 2; ++k) {
            const auto layer = library_.layers.find(*names[k]);
            const auto full = layer != library_.layers.end()
                                  ? neighbourCoupling(layer->second, file())
                                  : std::nullopt;
            // A layer that the library lacks, or one for which no coupling can be given, counts as
            // 0, so its wire adds nothing to the coupling term.
            coupling_[k] = full.value_or(0);
        }
        pitch_[0] = wire.horizontalPitch;
        pitch_[1] = wire.verticalPitch;
        const std::string treePath = treePathOf(request_.circuitName);
        // Written as a negation so that a NaN pitch is turned away along with zero and negative
        // ones. density_ then stays empty, and treeTermsOf passes a null density.
        if (!(wire.horizontalPitch > 0 && wire.verticalPitch > 0)) return std::nullopt;
        return densityOfTrees({treePath, treePath}, wire.horizontalPitch, wire.verticalPitch,
                              density_);
    }

    // One net's terms: its wire on each layer, its coupling at a factor of 1,
    // its pins, its vias' ohms, with its extracted C and R; none for a net
    // the extraction lacks.
    void treeTermsOf(const NamedTree& net, const NetPins& pins, double viaOhms) {
        // The terms are found by pricing the same tree several times, each time with a single kind
        // of value switched on. The total that comes back is then the amount which that value
        // multiplies in the model.
        const auto extracted = extracted_.find(readName(net.name));
        if (extracted == extracted_.end()) return;
        // Each term alone, the wire laid as the estimate lays it.
        const auto total = [&](WireValues wire) {
            // `wire` is a copy, so the pitches set here do not reach the caller's values. All
            // three pricings need them, as WireValues::plain is not given any.
            wire.horizontalPitch = pitch_[0];
            wire.verticalPitch = pitch_[1];
            // A fault counts as 0 here. readTrees has already built this tree with the real values
            // and would have ended the run had that failed.
            return buildWireNetwork(net, wire, pins, termNetwork_) ? 0.0 : termNetwork_.total;
        };
        WireValues coupling = WireValues::plain(0, 0, 0, 0);
        coupling.coupling.horizontal = coupling_[0];
        coupling.coupling.vertical = coupling_[1];
        coupling.coupling.density = density_ ? &*density_ : nullptr;
        terms_.push_back({total(WireValues::plain(0, 1, 0, 0)),
                          total(WireValues::plain(0, 0, 0, 1)), total(coupling),
                          double(net.pinNames.size()), viaOhms, extracted->second.first,
                          extracted->second.second});
    }

    // NAME's trees: their length, their vias' ohms with `wire`, and their
    // pins' facts in the net file's order, for the estimate's SPEF.
    std::optional<Failure> readTrees(int netFd, int treeFd, const WireValues& wire,
                                     double& viaOhms) {
        const std::string netPath = netPathOf(request_.circuitName);
        const std::string treePath = treePathOf(request_.circuitName);
        // The descriptors stay scaleVias's to close, which is why this method can return from the
        // middle of its loop.
        NamedTreeReader reader(netFd, netPath, treeFd, treePath);
        std::string circuit;
        std::optional<Failure> failure = reader.readHeader(circuit);
        NamedTree net;
        WireNetwork network;
        PinLayerCursor cursor(designPins_, request_.design, request_.circuitName);
        directions_.clear();
        layers_.clear();
        reaches_.clear();
        while (!failure && reader.next(net)) {
            const std::int16_t* pinLayers = cursor.next(net, failure);
            if (failure) break;
            // The three lists grow in step by one entry per pin, in net file order. This must
            // happen before the skip of small nets below: writeSpef walks the whole net file
            // again, and a net left out here would shift the facts of every pin after it.
            directions_.insert(directions_.end(), cursor.directions(),
                               cursor.directions() + net.pinNames.size());
            layers_.insert(layers_.end(), pinLayers, pinLayers + net.pinNames.size());
            reaches_.insert(reaches_.end(), cursor.reaches(),
                            cursor.reaches() + net.pinNames.size());
            // A net with fewer than two pins connects nothing, so it adds no ohms, terms or
            // length.
            if (net.pinNames.size() < 2) continue;
            if (auto fault = buildWireNetwork(net, wire, {pinLayers, cursor.reaches()}, network)) {
                return Failure{treePath, 0, *fault};
            }
            viaOhms += network.viaOhms;
            if (!extracted_.empty()) {
                treeTermsOf(net, {pinLayers, cursor.reaches()}, network.viaOhms);
            }
            TreeFigures figures;
            // measureTree returns a true value when it cannot measure the tree. Such a tree adds
            // nothing to the length and does not stop the run.
            if (!measureTree(net.nodes, nullptr, figures)) {
                treeLength_ += double(figures.wirelength) / kTreeUnitsPerNetUnit;
            }
        }
        // The loop also ends when the reader fails, so its failure is fetched here. The cursor's
        // closing check runs only if every net was read without trouble.
        if (!failure && reader.failure()) failure = reader.failure();
        if (!failure) failure = cursor.finish();
        return failure;
    }

    // The layer file to OUT and the figures to standard output; OUT is
    // committed only once the figures are out.
    std::optional<Failure> writeResults() {
        ReplacementFile file(request_.output);
        tellStaleRemoved(file, notesOnStandardError());
        if (file.fd() < 0) return file.failure();
        OutputBuffer text(file.fd());
        text.append(calibration_->layerFileText(request_.extracted));
        // The text is flushed to the replacement file before any figure is computed, so a write
        // error there ends the run early and the old OUT stays.
        if (!text.flush()) return Failure{request_.output, 0, std::strerror(text.error())};
        for (const auto& [key, value] :
             calibration_->figures(treeLength_, !request_.extracted.empty())) {
            line(key, value);
        }
        if (!request_.extracted.empty()) {
            // quality() appends its lines to out_ as well, so it has to come before the flush
            // below.
            if (auto failure = quality()) return failure;
        }
        // A run whose figures were lost leaves the old OUT as it was.
        if (!out_.flush()) {
            noteStandardOutputFailure(out_.error());
            // Tells calibrate() that this failure has been reported already, so that it is not
            // printed a second time.
            standardOutputFailed_ = true;
            return Failure{"standard output", 0, std::strerror(out_.error())};
        }
        if (!file.commit()) return file.failure();
        return std::nullopt;
    }

    void line(const std::string& key, const std::string& value) {
        out_.append(keyValueLine(key, value));
    }

    // The estimate against the extraction, with the LEF's values and with
    // the calibrated ones.
    std::optional<Failure> quality() {
        // Before: the LEF's values with the layer file read at the start, said
        // as the import says them.
        WireValues before;
        std::vector<std::string> notes;
        // `before` is built from file(), the layer file as it was read, and `after` from the
        // calibrated values. Both use the same two layers, so the comparison shows the effect of
        // the values alone.
        if (auto failure = wireValuesOfLayers(
                library_, {calibration_->horizontal(), calibration_->vertical(), file()}, before,
                notes)) {
            return failure;
        }
        for (const std::string& note : notes) reportNote("--wire-layers", note);
        WireValues after;
        notes.clear();
        if (auto failure = wireValuesOfLayers(
                library_,
                {calibration_->horizontal(), calibration_->vertical(), &calibration_->calibrated()},
                after, notes)) {
            return failure;
        }
        ComparisonFigures figures[2];
        const WireValues* wires[2] = {&before, &after};
        for (int k = 0; k < 2; ++k) {
            // Both comparisons are finished before either one's figures are added to the output.
            if (auto failure = compareEstimate(*wires[k], figures[k])) return failure;
        }
        const char* when[2] = {"_before", "_after"};
        for (int k = 0; k < 2; ++k) {
            // The parts join into keys such as c_median_before and elmore_rms_log_after.
            const std::pair<const char*, const RatioStatistics*> kinds[] = {
                {"c", &figures[k].capacitance},
                {"r", &figures[k].resistance},
                {"elmore", &figures[k].elmore}};
            for (const auto& [name, statistics] : kinds) {
                const auto median = statistics->percentile(0.5);
                const auto rms = statistics->rmsLog();
                // A statistic without a value is printed as "-", so the set of keys stays the same
                // from run to run.
                line(std::string(name) + "_median" + when[k], median ? figureText(*median) : "-");
                line(std::string(name) + "_rms_log" + when[k], rms ? figureText(*rms) : "-");
            }
        }
        return std::nullopt;
    }

    // The SPEF of NAME's trees with `wire`, in memory, against the extraction.
    std::optional<Failure> compareEstimate(const WireValues& wire, ComparisonFigures& figures) {
        // The estimate is written and read back through one descriptor on an anonymous file. No
        // path is left behind, and the memory is released when the descriptor is closed.
        const int fd = ::memfd_create("velmora-estimate", MFD_CLOEXEC);
        if (fd < 0) {
            return Failure{"--calibrate", 0,
                           std::string("cannot hold the estimate: ") + std::strerror(errno)};
        }
        const std::string netPath = netPathOf(request_.circuitName);
        const std::string treePath = treePathOf(request_.circuitName);
        // The pin lists carry no net names and fit only by position. They are valid because
        // readTrees filled them from this same net file under the lock that run() still holds.
        auto failure = writeSpef({netPath, netPath, treePath, treePath, request_.circuitName}, fd,
                                 "the estimate", wire,
                                 {request_.jobs, &directions_, &layers_, nullptr, &reaches_});
        // Writing leaves the offset at the end of the file. Without going back to 0, the
        // comparison would find nothing to read.
        if (!failure && ::lseek(fd, 0, SEEK_SET) != 0) {
            failure = Failure{"the estimate", 0, std::strerror(errno)};
        }
        if (!failure) {
            // Opened anew on each call so that both comparisons start at the extraction's first
            // byte.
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
                // Set even when the comparison failed, but that ends the run anyway, as quality()
                // returns the failure at once.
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
    PinReaches reaches_;
    RoutedWires routes_;
    // Declared after the library, layer file and routes it is built from, and so destroyed before
    // them.
    std::optional<LayerCalibration> calibration_;
    double treeLength_ = 0;
    // The estimate's model on the trees, with an extraction.
    std::unordered_map<std::string, std::pair<double, double>> extracted_;  // C, R by net name
    std::optional<WireDensity> density_;
    double coupling_[2] = {0, 0};  // fF a micron at a factor of 1, horizontal and vertical
    double pitch_[2] = {0, 0};
    // One entry for each tree of two or more pins whose net is in the extraction. Its size is the
    // count given in scaleVias's note.
    std::vector<LayerCalibration::TreeTerms> terms_;
    WireNetwork termNetwork_;
    bool standardOutputFailed_ = false;
    bool compared_ = false;  // the extraction's warnings are given once
};

}  // namespace

CalibrateStatus calibrate(const CalibrateRequest& request) {
    Calibration calibration(request);
    // Failures from every step end up here and are reported once, whichever step they came from.
    if (auto failure = calibration.run()) {
        if (!calibration.standardOutputFailed()) reportFailure(*failure);
        return CalibrateStatus::failed;
    }
    return CalibrateStatus::calibrated;
}
