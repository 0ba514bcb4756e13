#ifndef VELMORA_PARASITICS_LEAST_SQUARES_H_
#define VELMORA_PARASITICS_LEAST_SQUARES_H_

#include <cstddef>
#include <functional>
#include <vector>

/// Samples of y = x . coefficients: each sample's y, and its row of x made
/// when asked for (so that a caller holding the figures need not copy them).
struct Samples {
    std::size_t columns = 0;
    std::vector<double> y;
    std::function<void(std::size_t sample, double* row)> row;  ///< fills `columns` values
};

/// A linear fit of samples.
struct LinearFit {
    std::vector<double> coefficients;
    double rSquared = 0;  ///< 1 - residual / total sum of squares, of y itself
    double rmsLog = 0;    ///< the RMS of the log of fitted y over y
    std::size_t samples = 0;
    std::vector<bool> used;  ///< the columns that some sample has
};

/// Fits non-negative coefficients to the samples, exactly (an active-set
/// solver of the non-negative least squares: the minimum, also on columns
/// that the samples hardly tell apart), those with y <= 0 left
/// out), each weighted by 1 / y^2 so that the relative error is what is made
/// small, as the ratios of an estimate to its reference are what count. Each
/// coefficient is pulled slightly towards its `prior` (one part in 10^6 of its
/// own weight), so that a column the samples hardly tell apart from another
/// keeps its prior's share; a column the samples never use keeps its prior.
/// Memory: the columns squared, whatever the samples.
LinearFit fitRelative(const Samples& samples, const std::vector<double>& prior);

/// Each column's partial R^2: the share of what the fit without that column
/// leaves unexplained that the column explains, 1 - residual / residual
/// without it (fitted again, as fitRelative fits); 0 for a column the
/// samples never use. `full` is fitRelative's fit of the same samples.
std::vector<double> partialRSquared(const Samples& samples, const std::vector<double>& prior,
                                    const LinearFit& full);

#endif  // VELMORA_PARASITICS_LEAST_SQUARES_H_
