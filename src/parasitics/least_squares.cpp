#include "parasitics/least_squares.h"

#include <algorithm>
#include <cmath>

namespace {

// The fit with the columns `left` leaves out held at 0; `used` tells which
// columns any sample has.
LinearFit fit(const Samples& samples, const std::vector<double>& prior,
              const std::vector<bool>& left, std::vector<bool>* used = nullptr) {
    const std::size_t m = samples.columns;
    std::vector<double> a(m * m, 0);
    std::vector<double> b(m, 0);
    std::vector<double> row(m, 0);
    LinearFit result;
    double mean = 0;
    if (used != nullptr) used->assign(m, false);
    for (std::size_t i = 0; i < samples.y.size(); ++i) {
        const double y = samples.y[i];
        if (!(y > 0)) continue;
        samples.row(i, row.data());
        const double w = 1 / (y * y);
        for (std::size_t j = 0; j < m; ++j) {
            if (row[j] == 0 || left[j]) continue;
            if (used != nullptr) (*used)[j] = true;
            b[j] += w * row[j] * y;
            for (std::size_t k = 0; k < m; ++k) {
                if (!left[k]) a[j * m + k] += w * row[j] * row[k];
            }
        }
        ++result.samples;
        mean += y;
    }
    // The pull towards the prior; an unused column is its prior.
    std::vector<double> beta(prior.begin(), prior.end());
    for (std::size_t j = 0; j < m; ++j) {
        if (left[j]) beta[j] = 0;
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
            change = std::max(change, std::fabs(next - beta[j]) / std::max(std::fabs(next), 1e-30));
            beta[j] = next;
        }
        if (change < 1e-12) break;
    }
    result.coefficients = beta;
    if (result.samples == 0) return result;
    mean /= double(result.samples);
    double residual = 0;
    double total = 0;
    double logs = 0;
    for (std::size_t i = 0; i < samples.y.size(); ++i) {
        const double y = samples.y[i];
        if (!(y > 0)) continue;
        samples.row(i, row.data());
        double estimate = 0;
        for (std::size_t j = 0; j < m; ++j) estimate += row[j] * beta[j];
        residual += (y - estimate) * (y - estimate);
        total += (y - mean) * (y - mean);
        const double ratio = std::log(std::max(estimate, 1e-300) / y);
        logs += ratio * ratio;
    }
    result.rSquared = total > 0 ? 1 - residual / total : 1;
    result.rmsLog = std::sqrt(logs / double(result.samples));
    return result;
}

// The residual sum of squares of y that a fit's R^2 leaves, from R^2 itself
// being relative to the same total.
double unexplained(const LinearFit& fit) {
    return 1 - fit.rSquared;
}

}  // namespace

LinearFit fitRelative(const Samples& samples, const std::vector<double>& prior) {
    return fit(samples, prior, std::vector<bool>(samples.columns, false));
}

std::vector<double> partialRSquared(const Samples& samples, const std::vector<double>& prior) {
    std::vector<bool> left(samples.columns, false);
    std::vector<bool> used;
    const double full = unexplained(fit(samples, prior, left, &used));
    std::vector<double> partial(samples.columns, 0);
    for (std::size_t j = 0; j < samples.columns; ++j) {
        if (!used[j]) continue;
        left[j] = true;
        const double without = unexplained(fit(samples, prior, left));
        left[j] = false;
        partial[j] = without > 0 ? std::max(0.0, 1 - full / without) : 0;
    }
    return partial;
}
