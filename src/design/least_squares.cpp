/*
 * Fits y as a non-negative combination of the columns of x, minimising relative error, and rates
 * how much each column contributes. x holds one row of `columns` values per entry of y, row after
 * row. fitRelative solves the weighted normal equations by repeated sweeps; partialRSquared calls
 * it again with one column blanked at a time and compares residuals.
 */
#include "design/least_squares.h"

#include <algorithm>
#include <cmath>

LinearFit fitRelative(const std::vector<double>& x, const std::vector<double>& y,
                      std::size_t columns, const std::vector<double>& prior) {
    const std::size_t m = columns;
    std::vector<double> a(m * m, 0);
    std::vector<double> b(m, 0);
    LinearFit fit;
    double mean = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        // Written as a negation so that NaN is dropped along with zero and negative values.
        if (!(y[i] > 0)) continue;
        // Makes the error relative: missing 10 by 1 weighs as much as missing 100 by 10.
        const double w = 1 / (y[i] * y[i]);
        const double* row = x.data() + i * m;
        for (std::size_t j = 0; j < m; ++j) {
            if (row[j] == 0) continue;
            b[j] += w * row[j] * y[i];
            for (std::size_t k = 0; k < m; ++k) a[j * m + k] += w * row[j] * row[k];
        }
        ++fit.samples;
        mean += y[i];
    }
    // The pull towards the prior; an unused column is its prior.
    std::vector<double> beta(prior.begin(), prior.end());
    for (std::size_t j = 0; j < m; ++j) {
        // Scaled by the column's own diagonal: with 4 there and a prior of 3, a gains 0.000004 and
        // b 0.000012. An all-zero column gets no pull and is skipped below, which leaves its prior
        // in beta.
        const double pull = 1e-6 * a[j * m + j];
        a[j * m + j] += pull;
        b[j] += pull * prior[j];
    }
    // Projected Gauss-Seidel: the normal equations are positive definite on
    // the used columns, so it converges to the non-negative minimum.
    for (int sweep = 0; sweep < 2000; ++sweep) {
        double change = 0;
        for (std::size_t j = 0; j < m; ++j) {
            if (a[j * m + j] == 0) continue;
            double sum = b[j];
            for (std::size_t k = 0; k < m; ++k) {
                if (k != j) sum -= a[j * m + k] * beta[k];
            }
            const double next = std::max(0.0, sum / a[j * m + j]);
            // The floor avoids 0/0 for a coefficient held at zero.
            change = std::max(change, std::fabs(next - beta[j]) / std::max(std::fabs(next), 1e-30));
            beta[j] = next;
        }
        if (change < 1e-12) break;
    }
    fit.coefficients = beta;
    // Without samples the coefficients are the prior, and the divisions below are avoided.
    if (fit.samples == 0) return fit;
    mean /= double(fit.samples);
    double residual = 0;
    double total = 0;
    double logs = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (!(y[i] > 0)) continue;
        double estimate = 0;
        for (std::size_t j = 0; j < m; ++j) estimate += x[i * m + j] * beta[j];
        residual += (y[i] - estimate) * (y[i] - estimate);
        // The floor keeps the logarithm finite when the estimate is zero.
        const double ratio = std::log(std::max(estimate, 1e-300) / y[i]);
        logs += ratio * ratio;
        total += (y[i] - mean) * (y[i] - mean);
    }
    // Equal y values leave no spread to explain, so the result is 1.
    fit.rSquared = total > 0 ? 1 - residual / total : 1;
    fit.rmsLog = std::sqrt(logs / double(fit.samples));
    return fit;
}

namespace {

double residualOf(const std::vector<double>& x, const std::vector<double>& y, std::size_t m,
                  const std::vector<double>& beta) {
    double residual = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (!(y[i] > 0)) continue;
        double estimate = 0;
        for (std::size_t j = 0; j < m; ++j) estimate += x[i * m + j] * beta[j];
        residual += (y[i] - estimate) * (y[i] - estimate);
    }
    return residual;
}

}  // namespace

std::vector<double> partialRSquared(const std::vector<double>& x, const std::vector<double>& y,
                                    std::size_t columns, const std::vector<double>& prior) {
    const LinearFit full = fitRelative(x, y, columns, prior);
    const double residual = residualOf(x, y, columns, full.coefficients);
    std::vector<double> partial(columns, 0);
    std::vector<double> without(x);
    for (std::size_t j = 0; j < columns; ++j) {
        bool used = false;
        for (std::size_t i = 0; i < y.size(); ++i) used = used || x[i * columns + j] != 0;
        if (!used) continue;
        for (std::size_t i = 0; i < y.size(); ++i) without[i * columns + j] = 0;
        // A blanked column ends at its prior, so that is zeroed too.
        std::vector<double> zeroPrior(prior);
        zeroPrior[j] = 0;
        const LinearFit reduced = fitRelative(without, y, columns, zeroPrior);
        const double left = residualOf(without, y, columns, reduced.coefficients);
        // Residuals of 2 with the column and 8 without it give 0.75. The clamp matters because the
        // fit minimises weighted error while these residuals are unweighted.
        partial[j] = left > 0 ? std::max(0.0, 1 - residual / left) : 0;
        for (std::size_t i = 0; i < y.size(); ++i) without[i * columns + j] = x[i * columns + j];
    }
    return partial;
}
