/*
 * Derives wire resistance and capacitance, cut resistances and a via scale from a design's routed
 * wires, and gives them as layer file text and as key and value pairs. tally comes first, because
 * the later steps read its sums per layer. priors then fills the fit arrays, fit replaces them
 * where there are extracted nets, and effectiveValues condenses them onto the two layers of
 * chooseLayers. scaleVias sets the via scale, which fitTreeModel refines together with the two
 * layers' values. layerFileText and figures only read the result, and both need the via scale to
 * be set.
 */
#include "parasitics/layer_calibration.h"

#include <algorithm>
#include <cmath>

#include "parasitics/least_squares.h"
#include "parasitics/wire_model.h"
#include "support/number_text.h"

namespace {

// A value as the layer file holds it, so that the figures measured are those
// of the file written.
double asWritten(double value) {
    // The value is printed and parsed back, which rounds it as the file does; should the text not
    // parse, the value stays unrounded.
    return numberOf(figureText(value)).value_or(value);
}

}  // namespace

LayerCalibration::LayerCalibration(const CellLibrary& library, const LayerFile* file,
                                   const RoutedWires& routes, std::string design)
    : library_(library),
      file_(file),
      routes_(routes),
      design_(std::move(design)),
      stack_(library) {}

// Sums wire length and vias per layer over all nets. It is meant to run once per object: length_
// and vias_ restart at zero, while pins_ and routedLength_ add to what they hold.
std::optional<Failure> LayerCalibration::tally() {
    const std::size_t m = stack_.size();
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
        // Vias count as well as wire, so a design joined by vias alone passes this check, though
        // its routedLength_ stays zero.
        any += length_[k] + vias_[k];
        if (stack_.routing(k)) routedLength_ += length_[k];
    }
    if (any == 0) {
        return Failure{design_, 0,
                       "no routed wires: its NETS have no ROUTED, FIXED or COVER "
                       "paths (--calibrate reads a routed design)"};
    }
    return std::nullopt;
}

// One via without any wire length is enough for net n to count as routed.
bool LayerCalibration::routed(std::size_t n) const {
    const float* length = routes_.lengthOf(n);
    const float* vias = routes_.viasOf(n);
    for (std::size_t k = 0; k < stack_.size(); ++k) {
        if (length[k] > 0 || vias[k] > 0) return true;
    }
    return false;
}

std::optional<Failure> LayerCalibration::chooseLayers(const std::string& horizontal,
                                                      const std::string& vertical) {
    horizontal_ = horizontal;
    vertical_ = vertical;
    // An empty horizontal name is the sign that no layers were given. Given names are taken
    // unchecked here; effectiveValues looks them up in the library and fails on an unknown one.
    if (!horizontal_.empty()) return std::nullopt;
    double most[2] = {0, 0};
    for (std::size_t k = 0; k < stack_.size(); ++k) {
        if (!stack_.routing(k)) continue;
        const auto direction = stack_.layer(k)->direction;
        const int side = direction == LayerValues::Direction::horizontal ? 0
                         : direction == LayerValues::Direction::vertical ? 1
                                                                         : -1;
        // The comparison is strict against a start of zero, so a layer without wire is never
        // chosen and a tie keeps the earlier layer of the stack: of 300, 500 and 500 microns the
        // second wins.
        if (side < 0 || length_[k] <= most[side]) continue;
        most[side] = length_[k];
        (side == 0 ? horizontal_ : vertical_) = stack_.name(k);
    }
    if (horizontal_.empty() || vertical_.empty()) {
        return Failure{design_, 0,
                       "its routes use no HORIZONTAL and VERTICAL layer pair of "
                       "the LEF: name the estimate's layers with --wire-layers "
                       "HLAYER,VLAYER"};
    }
    return std::nullopt;
}

// Collects the values known before any fit. `fitted` tells that a fit will follow, so a used layer
// without values is then no failure; unused layers without values are accepted either way.
std::optional<Failure> LayerCalibration::priors(bool fitted) {
    const std::size_t m = stack_.size();
    priorR_.assign(m, 0);
    priorC_.assign(m, 0);
    known_.assign(m, false);
    std::vector<std::string> notes;
    std::string lacking;  // every used layer without values, in one failure
    std::string lines;
    for (std::size_t k = 0; k < m; ++k) {
        std::optional<std::string> missing;
        if (stack_.routing(k)) {
            LayerWire values;
            missing = layerWireValues(library_, stack_.name(k), file_, values, notes);
            priorR_[k] = values.resistance;
            // The fit has one capacitance column per layer, by length alone, so the coupling must
            // already be inside the prior, weighted by the typical share of used neighbour tracks.
            priorC_[k] = values.capacitance + values.coupling * kTypicalTrackUse;
        } else if (stack_.cut(k)) {
            const auto ohms = cutResistance(library_, stack_.name(k), file_);
            if (ohms) priorR_[k] = *ohms;
            if (!ohms) missing = "the CUT layer has no RESISTANCE";
        } else {
            continue;
        }
        // effectiveValues reads this later to decide whether a cut layer that the routes do not
        // use still has a value worth writing.
        known_[k] = !missing;
        const bool used = length_[k] > 0 || vias_[k] > 0;
        if (missing && used && !fitted) {
            lacking += (lacking.empty() ? "" : "; ") + stack_.name(k) + ": " + *missing;
            lines +=
                (lines.empty() ? "" : ", ") +
                (stack_.routing(k) ? routingLineFor(stack_.name(k)) : cutLineFor(stack_.name(k)));
        }
    }
    if (!lacking.empty()) {
        return Failure{"--calibrate", 0,
                       "the routes use layers without values: " + lacking +
                           " (give them with --layer-rc FILE: " + lines +
                           "; or fit them with --extracted SPEF)"};
    }
    // The fit arrays start as the priors, so the later steps read the same arrays whether or not
    // fit runs.
    fitR_ = priorR_;
    fitC_ = priorC_;
    return std::nullopt;
}

// Each net's C and R in the extraction against its routed wire: C per
// micron of each layer (with its coupling, as the extraction sees it), R
// per micron and ohms per cut.
void LayerCalibration::fit(const std::vector<ExtractedNet>& nets) {
    // Each net gives one equation per quantity, with its wire per layer as the row and the
    // extracted figure as y. The y values are pushed in the order of `nets`, because row i must
    // describe the same net as y[i].
    const std::size_t m = stack_.size();
    // The rows are made from the routes when the fit asks.
    Samples capacitance{m, {}, {}};
    Samples resistance{m, {}, {}};
    for (const ExtractedNet& net : nets) {
        capacitance.y.push_back(net.capacitance);
        resistance.y.push_back(net.resistance);
    }
    // `i` counts the extracted nets, not the routes; the net's `route` leads to its wire. Columns
    // of layers that are not routing layers stay zero, so vias add nothing to the fitted
    // capacitance.
    capacitance.row = [&](std::size_t i, double* row) {
        const float* length = routes_.lengthOf(nets[i].route);
        for (std::size_t k = 0; k < m; ++k) row[k] = stack_.routing(k) ? length[k] : 0;
    };
    // Cuts enter by seriesOf, not by the plain count of viasOf that tally sums. For example, 10
    // microns at 0.5 ohms each and 2 series cuts at 4 ohms make 5 + 8 = 13 ohms.
    resistance.row = [&](std::size_t i, double* row) {
        const float* length = routes_.lengthOf(nets[i].route);
        const float* series = routes_.seriesOf(nets[i].route);
        for (std::size_t k = 0; k < m; ++k)
            row[k] = stack_.routing(k) ? length[k] : stack_.cut(k) ? series[k] : 0;
    };
    const LinearFit c = fitRelative(capacitance, priorC_);
    const LinearFit r = fitRelative(resistance, priorR_);
    // These arrays are filled only here, and figures takes an empty partialR_ to mean that no fit
    // was made.
    partialC_ = partialRSquared(capacitance, priorC_, c);
    partialR_ = partialRSquared(resistance, priorR_, r);
    fitC_ = c.coefficients;
    fitR_ = r.coefficients;
    rSquaredC_ = c.rSquared;
    rSquaredR_ = r.rSquared;
    rmsLogC_ = c.rmsLog;
    rmsLogR_ = r.rmsLog;
}

// The estimate runs all wire on two layers: each takes the values of all
// the routed wire of its direction, by length.
std::optional<Failure> LayerCalibration::effectiveValues() {
    // Pointers to the two names let one loop serve both sides; index 0 is horizontal, as in
    // chooseLayers.
    const std::string* chosen[2] = {&horizontal_, &vertical_};
    const LayerValues::Direction directions[2] = {LayerValues::Direction::horizontal,
                                                  LayerValues::Direction::vertical};
    for (int side = 0; side < 2; ++side) {
        double length = 0, r = 0, c = 0;
        for (std::size_t k = 0; k < stack_.size(); ++k) {
            if (!stack_.routing(k) || stack_.layer(k)->direction != directions[side]) continue;
            length += length_[k];
            // Summing value times length and dividing by the length gives the weighted mean: 300
            // microns at 2 ohms and 100 microns at 6 ohms give 1200 / 400 = 3 ohms per micron.
            r += fitR_[k] * length_[k];
            c += fitC_[k] * length_[k];
        }
        const std::int32_t own = library_.layerOrderOf(*chosen[side]);
        if (own == kNoLayer) {
            return Failure{"--wire-layers " + *chosen[side], 0, "no such LAYER in the LEF files"};
        }
        // A direction can be without wire when its layer was named by option. The mean would then
        // divide by zero, so the layer's own values are used; its order in the library serves as
        // the index into the fit arrays.
        if (length > 0) {
            calibrated_.routing[*chosen[side]] = {asWritten(r / length), asWritten(c / length)};
        } else {
            calibrated_.routing[*chosen[side]] = {asWritten(fitR_[std::size_t(own)]),
                                                  asWritten(fitC_[std::size_t(own)])};
        }
    }
    // Cut layers are not merged as the wire is; each keeps its own resistance. One with neither a
    // known value nor a routed via is left out, not written as zero.
    for (std::size_t k = 0; k < stack_.size(); ++k) {
        if (stack_.cut(k) && (known_[k] || vias_[k] > 0))
            calibrated_.cut[stack_.name(k)] = asWritten(fitR_[k]);
    }
    return std::nullopt;
}

namespace {

// The non-negative fit of `samples` with `prior`, then all coefficients
// times the one factor that brings the median ratio of fitted to given to 1:
// the relative least squares leans low where the samples scatter widely,
// and an estimate is judged by its ratios. `rmsLog` gets the RMS of log
// ratio of the result.
std::vector<double> fitByRatios(const Samples& samples, const std::vector<double>& prior,
                                double& rmsLog) {
    std::vector<double> coefficients = fitRelative(samples, prior).coefficients;
    std::vector<double> row(samples.columns);
    std::vector<double> logs;
    for (std::size_t i = 0; i < samples.y.size(); ++i) {
        samples.row(i, row.data());
        double fitted = 0;
        for (std::size_t k = 0; k < row.size(); ++k) fitted += coefficients[k] * row[k];
        // The logarithm needs a positive ratio, so samples whose fitted or given value is zero or
        // less have no say in the median. If none is left, the coefficients are returned unscaled
        // with an RMS of 0.
        if (fitted > 0 && samples.y[i] > 0) logs.push_back(std::log(fitted / samples.y[i]));
    }
    rmsLog = 0;
    if (logs.empty()) return coefficients;
    std::vector<double> sorted = logs;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2),
                     sorted.end());
    // For an even count this is the upper of the two middle values, not their mean.
    const double median = sorted[sorted.size() / 2];
    double squares = 0;
    // Scaling by exp(-median) shifts each log ratio by -median, so this is already the spread of
    // the scaled result and no second pass is needed.
    for (const double l : logs) squares += (l - median) * (l - median);
    rmsLog = std::sqrt(squares / double(logs.size()));
    // With ratios 0.5, 0.8 and 1.0 the median is 0.8, so the coefficients grow by 1.25 and the
    // ratios become 0.625, 1 and 1.25.
    for (double& coefficient : coefficients) coefficient *= std::exp(-median);
    return coefficients;
}

}  // namespace

// Refits the two layers' values on the estimate's own trees. With fewer than kTreeModelNets nets
// it changes nothing but modelNets_. It needs the routing entries made by effectiveValues, since
// `at` throws without them.
void LayerCalibration::fitTreeModel(const std::vector<TreeTerms>& nets) {
    modelNets_ = nets.size();
    if (nets.size() < kTreeModelNets) return;
    Samples capacitance{4, {}, {}};
    for (const TreeTerms& net : nets) capacitance.y.push_back(net.extractedC);
    // The column order is fixed: the priors below and the uses of c[0] to c[3] follow it.
    capacitance.row = [&nets](std::size_t i, double* row) {
        row[0] = nets[i].horizontal;
        row[1] = nets[i].vertical;
        row[2] = nets[i].coupling;
        row[3] = nets[i].pins;
    };
    // From the routed fit and the defaults: what a column the nets cannot
    // tell apart keeps.
    LayerFile::Wire& horizontal = calibrated_.routing.at(horizontal_);
    LayerFile::Wire& vertical = calibrated_.routing.at(vertical_);
    const std::vector<double> c = fitByRatios(
        capacitance, {horizontal.capacitance, vertical.capacitance, kDefaultCoupling, 0},
        rmsLogModelC_);
    // R keeps the routed fit's make-up (each layer's wire, the vias' scale
    // of the routed vias' ohms), times one factor for the trees' paths.
    Samples resistance{1, {}, {}};
    for (const TreeTerms& net : nets) resistance.y.push_back(net.extractedR);
    // The scale set by scaleVias is the starting point, so that call has to come first; made
    // afterwards, it would overwrite the factor fitted here.
    const double viaScale = calibrated_.viaScale.value_or(1);
    resistance.row = [&](std::size_t i, double* row) {
        row[0] = horizontal.resistance * nets[i].horizontal +
                 vertical.resistance * nets[i].vertical + viaScale * nets[i].viaOhms;
    };
    // With a single column and a prior of 1, the only coefficient is the factor itself. If nets
    // predicted at 20 ohms of wire and 10 of vias typically extract to 36, r is 1.2, and wire and
    // vias both grow by it.
    const double r = fitByRatios(resistance, {1}, rmsLogModelR_)[0];
    // These assignments must follow the fit, because the resistance rows read the two layers
    // through references.
    horizontal = {asWritten(r * horizontal.resistance), asWritten(c[0])};
    vertical = {asWritten(r * vertical.resistance), asWritten(c[1])};
    calibrated_.viaScale = asWritten(r * viaScale);
    calibrated_.coupling = asWritten(c[2]);
    calibrated_.pinCapacitance = asWritten(c[3]);
    treeResistanceScale_ = r;
    treeModel_ = true;
}

// Sets the via scale to the routed vias' ohms over `estimated`, the ohms of the estimate's vias:
// 900 over 600 gives 1.5. It reads fitR_, so it belongs after fit; with no estimated ohms the
// scale is 1.
void LayerCalibration::scaleVias(double estimated) {
    double routed = 0;
    for (std::size_t n = 0; n < routes_.nets(); ++n) {
        for (std::size_t k = 0; k < stack_.size(); ++k) {
            if (stack_.cut(k)) routed += fitR_[k] * routes_.seriesOf(n)[k];
        }
    }
    estimatedVias_ = estimated;
    routedVias_ = routed;
    calibrated_.viaScale = asWritten(estimatedVias_ > 0 ? routed / estimatedVias_ : 1);
}

std::string LayerCalibration::layerFileText(const std::string& extracted) const {
    std::string text = "# velmora --calibrate on " + design_;
    if (!extracted.empty()) text += " and " + extracted;
    text += "\n# The estimate runs all wire on " + horizontal_ + " (horizontal) and " + vertical_ +
            " (vertical): each carries the values of all the routed wire of its "
            "direction.\n# Each routing layer's own fit: LAYER SHARE_OF_LENGTH "
            "R_OHM_PER_UM C_FF_PER_UM\n";
    for (std::size_t k = 0; k < stack_.size(); ++k) {
        // Skipping layers without wire also protects the division: any layer left has length, so
        // routedLength_ is above zero.
        if (!stack_.routing(k) || length_[k] == 0) continue;
        text += "#   " + stack_.name(k) + " " + figureText(length_[k] / routedLength_) + " " +
                figureText(fitR_[k]) + " " + figureText(fitC_[k]) + "\n";
    }
    // Only the two chosen layers get real routing lines; the fits of the single layers above are
    // written as "#" lines.
    for (const std::string* layer : {&horizontal_, &vertical_}) {
        const auto& wire = calibrated_.routing.at(*layer);
        text += "routing " + *layer + " " + figureText(wire.resistance) + " " +
                figureText(wire.capacitance) + "\n";
    }
    // Walking the stack, not the map, puts the cut lines in stack order.
    for (std::size_t k = 0; k < stack_.size(); ++k) {
        const auto found = calibrated_.cut.find(stack_.name(k));
        if (stack_.cut(k) && found != calibrated_.cut.end())
            text += "cut " + stack_.name(k) + " " + figureText(found->second) + "\n";
    }
    // Within these methods only fitTreeModel sets the coupling and the pin capacitance, so without
    // a tree fit neither line is written.
    if (calibrated_.coupling) {
        text +=
            "# fitted on the trees: the coupling's factor where other nets' wire runs "
            "beside, each pin's fF\ncoupling " +
            figureText(*calibrated_.coupling) + "\n";
    }
    if (calibrated_.pinCapacitance)
        text += "pin-capacitance " + figureText(*calibrated_.pinCapacitance) + "\n";
    text += "# the routed vias' ohms over those the estimate's via model gives" +
            std::string(treeModel_ ? ", times the factor that centres the trees' R" : "") + "\n";
    text += "via-scale " + figureText(*calibrated_.viaScale) + "\n";
    return text;
}

// Lists the results as key and value pairs in a fixed order. `extracted` adds the lines about the
// fit, while the per-layer R squared lines depend on partialR_ being filled.
std::vector<std::pair<std::string, std::string>> LayerCalibration::figures(double treeLength,
                                                                           bool extracted) const {
    std::vector<std::pair<std::string, std::string>> lines;
    const auto line = [&lines](std::string key, std::string value) {
        lines.emplace_back(std::move(key), std::move(value));
    };
    double vias = 0;
    for (std::size_t k = 0; k < stack_.size(); ++k) vias += stack_.cut(k) ? vias_[k] : 0;
    line("nets_routed", std::to_string(routes_.nets()));
    line("pins", std::to_string(pins_));
    line("routed_length", figureText(routedLength_));
    line("tree_length", figureText(treeLength));
    line("vias_per_pin", figureText(pins_ > 0 ? vias / double(pins_) : 0));
    line("horizontal", horizontal_);
    line("vertical", vertical_);
    for (std::size_t k = 0; k < stack_.size(); ++k) {
        const bool used = length_[k] > 0 || vias_[k] > 0;
        if (!used) continue;
        if (stack_.routing(k)) {
            line("layer_" + stack_.name(k) + "_share", figureText(length_[k] / routedLength_));
            // These are the layer's own values from the routes; fitTreeModel scales only the
            // calibrated ones, so the two can differ.
            line("layer_" + stack_.name(k) + "_r", figureText(fitR_[k]));
            line("layer_" + stack_.name(k) + "_c", figureText(fitC_[k]));
            if (!partialR_.empty()) {
                line("layer_" + stack_.name(k) + "_r_r_squared", figureText(partialR_[k]));
                line("layer_" + stack_.name(k) + "_c_r_squared", figureText(partialC_[k]));
            }
        } else if (stack_.cut(k)) {
            line("cut_" + stack_.name(k) + "_vias_per_pin",
                 figureText(pins_ > 0 ? vias_[k] / double(pins_) : 0));
            line("cut_" + stack_.name(k) + "_r", figureText(fitR_[k]));
            if (!partialR_.empty())
                line("cut_" + stack_.name(k) + "_r_r_squared", figureText(partialR_[k]));
        }
    }
    if (extracted) {
        line("nets_fitted", std::to_string(matched));
        line("nets_left_out", std::to_string(leftOut));
        line("fit_c_r_squared", figureText(rSquaredC_));
        line("fit_r_r_squared", figureText(rSquaredR_));
        line("fit_c_rms_log", figureText(rmsLogC_));
        line("fit_r_rms_log", figureText(rmsLogR_));
    }
    // Written even when there were too few nets for a tree model, so the count explains why the
    // other model lines are absent.
    if (extracted) line("model_nets", std::to_string(modelNets_));
    if (treeModel_) {
        line("model_horizontal_c", figureText(calibrated_.routing.at(horizontal_).capacitance));
        line("model_vertical_c", figureText(calibrated_.routing.at(vertical_).capacitance));
        line("model_coupling", figureText(*calibrated_.coupling));
        line("model_pin_c", figureText(*calibrated_.pinCapacitance));
        line("model_r_scale", figureText(treeResistanceScale_));
        line("model_c_rms_log", figureText(rmsLogModelC_));
        line("model_r_rms_log", figureText(rmsLogModelR_));
    }
    line("vias_routed_ohms", figureText(routedVias_));
    line("vias_estimated_ohms", figureText(estimatedVias_));
    line("via_scale", figureText(*calibrated_.viaScale));
    return lines;
}
