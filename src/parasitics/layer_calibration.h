#ifndef VELMORA_PARASITICS_LAYER_CALIBRATION_H_
#define VELMORA_PARASITICS_LAYER_CALIBRATION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/cell_library.h"
#include "design/routed_wires.h"
#include "parasitics/layer_file.h"
#include "parasitics/layer_stack.h"
#include "support/failure.h"

/// The calibration of the estimate's two layers on a routed design, with no
/// file syntax but the layer file's: the routed wire tallied by layer, each
/// layer's values (the LEF's, or fitted to an extraction), the two layers'
/// length-weighted values, the vias' scale, and the figures that say so.
/// The fewest nets the calibration fits the estimate's model on the trees with.
inline constexpr std::size_t kTreeModelNets = 50;

class LayerCalibration {
  public:
    /// One extracted net against its routes: its place among them, its C
    /// and R as the extraction gives them.
    struct ExtractedNet {
        std::size_t route;
        double capacitance;
        double resistance;
    };

    /// `design` names the routed design in messages; `file`, when given,
    /// completes the LEF's values.
    LayerCalibration(const CellLibrary& library, const LayerFile* file, const RoutedWires& routes,
                     std::string design);

    /// Tallies the routed wire by layer; fails when there is none.
    std::optional<Failure> tally();
    /// The estimate's layers: `horizontal` and `vertical` (--wire-layers),
    /// else the layers of each direction with the most routed wire.
    std::optional<Failure> chooseLayers(const std::string& horizontal, const std::string& vertical);
    /// The LEF's values; a layer the routes use must have them, unless
    /// `fitted` (an extraction will).
    std::optional<Failure> priors(bool fitted);
    /// Whether the route `net` holds any wire or via.
    bool routed(std::size_t net) const;
    /// Fits each layer's values to the extracted nets.
    void fit(const std::vector<ExtractedNet>& nets);
    /// The two layers' values, by length; each cut's.
    std::optional<Failure> effectiveValues();
    /// One net's terms of the estimate on its tree: its wire on each of the
    /// two layers (microns), its coupling at a factor of 1 (fF), its pins,
    /// its vias' ohms at a scale of 1; against its extracted C and R.
    struct TreeTerms {
        double horizontal;
        double vertical;
        double coupling;
        double pins;
        double viaOhms;
        double extractedC;
        double extractedR;
    };
    /// Fits the estimate's own model to the extraction on the trees, given
    /// kTreeModelNets nets or more (fewer tell its terms apart too little:
    /// the routed fit stays): C from the two layers' C a micron, the
    /// coupling's factor and each pin's C, which replace the routed fit's C;
    /// R as the routed fit and the vias' scale make it, times one factor.
    /// Made after scaleVias.
    void fitTreeModel(const std::vector<TreeTerms>& nets);

    /// The vias' scale: the routed vias' ohms over `estimated`, those the
    /// estimate's via model gives on the trees.
    void scaleVias(double estimated);

    const LayerFile& calibrated() const { return calibrated_; }
    const std::string& horizontal() const { return horizontal_; }
    /// Whether fitTreeModel fitted the model (it had enough nets).
    bool treeModelFitted() const { return treeModel_; }
    const std::string& vertical() const { return vertical_; }

    /// The layer file, its comments naming `extracted` (empty: none).
    std::string layerFileText(const std::string& extracted) const;
    /// The figures, KEY and VALUE, before the comparison's; `treeLength` the
    /// trees' wire, `extracted` whether the values were fitted.
    std::vector<std::pair<std::string, std::string>> figures(double treeLength,
                                                             bool extracted) const;

    /// How many extracted nets were fitted, and left out.
    std::uint64_t matched = 0;
    std::uint64_t leftOut = 0;

  private:
    const CellLibrary& library_;
    const LayerFile* file_;
    const RoutedWires& routes_;
    std::string design_;
    LayerStack stack_;
    std::vector<double> length_;  // routed, by layer
    double routedLength_ = 0;     // on all routing layers
    std::vector<double> vias_;
    std::uint64_t pins_ = 0;
    std::string horizontal_;
    std::string vertical_;
    std::vector<double> priorR_, priorC_, fitR_, fitC_;
    std::vector<bool> known_;
    std::vector<double> partialC_, partialR_;  // each layer's partial R^2, with the extraction
    double rSquaredC_ = 0;
    double rSquaredR_ = 0;
    double rmsLogC_ = 0;
    double rmsLogR_ = 0;
    double rmsLogModelC_ = 0;  // of the tree model's fits, when made
    double rmsLogModelR_ = 0;
    double treeResistanceScale_ = 1;
    std::size_t modelNets_ = 0;  // the trees the tree model was given
    bool treeModel_ = false;
    double routedVias_ = 0;
    double estimatedVias_ = 0;
    LayerFile calibrated_;
};

#endif  // VELMORA_PARASITICS_LAYER_CALIBRATION_H_
