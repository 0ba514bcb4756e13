#ifndef VELMORA_COMMANDS_CALIBRATE_COMMAND_H_
#define VELMORA_COMMANDS_CALIBRATE_COMMAND_H_

#include <string>
#include <vector>

/// What `--calibrate OUT` asks for.
struct CalibrateRequest {
    std::string output;             ///< the layer file to write
    std::string design;             ///< the routed DEF
    std::vector<std::string> lefs;  ///< its library
    std::string extracted;          ///< its extraction (SPEF); empty: none
    std::string horizontal;         ///< --wire-layers; empty: the layers the routes use most
    std::string vertical;
    std::string layerFile;    ///< --layer-rc FILE: values beside the LEF's
    std::string circuitName;  ///< NAME: the trees of the estimate, imported from the DEF
    double sinkLoad = 0;      ///< fF at each sink, for the delays
    unsigned jobs = 1;
};

enum class CalibrateStatus { calibrated, failed };

/// `velmora --calibrate OUT --from-def ROUTED.def --lef LEF... NAME`: reads
/// the routed wire of the DEF's nets and fits what the estimate on NAME's
/// trees should use for this technology (see velmora(5), CALIBRATION);
/// writes OUT as a layer file, replaced whole, and the fit's figures to
/// standard output as KEY<TAB>VALUE lines.
CalibrateStatus calibrate(const CalibrateRequest& request);

#endif  // VELMORA_COMMANDS_CALIBRATE_COMMAND_H_
