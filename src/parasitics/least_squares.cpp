#include "parasitics/least_squares.h"

#include <algorithm>
#include <cmath>

namespace {

// Solves a z = b on the columns `in` (a positive definite there), by
// Gaussian elimination with partial pivoting; z holds the solution on them.
void solveOn(const std::vector<double>& a, const std::vector<double>& b, std::size_t m,
             const std::vector<std::size_t>& in, std::vector<double>& z) {
    const std::size_t p = in.size();
    std::vector<double> s(p * (p + 1));
    for (std::size_t r = 0; r < p; ++r) {
        for (std::size_t c = 0; c < p; ++c) s[r * (p + 1) + c] = a[in[r] * m + in[c]];
        s[r * (p + 1) + p] = b[in[r]];
    }
    for (std::size_t c = 0; c < p; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < p; ++r) {
            if (std::fabs(s[r * (p + 1) + c]) > std::fabs(s[pivot * (p + 1) + c])) pivot = r;
        }
        for (std::size_t k = 0; k <= p; ++k) std::swap(s[c * (p + 1) + k], s[pivot * (p + 1) + k]);
        for (std::size_t r = c + 1; r < p; ++r) {
            const double f = s[r * (p + 1) + c] / s[c * (p + 1) + c];
            for (std::size_t k = c; k <= p; ++k) s[r * (p + 1) + k] -= f * s[c * (p + 1) + k];
        }
    }
    z.assign(m, 0);
    for (std::size_t r = p; r-- > 0;) {
        double sum = s[r * (p + 1) + p];
        for (std::size_t c = r + 1; c < p; ++c) sum -= s[r * (p + 1) + c] * z[in[c]];
        z[in[r]] = sum / s[r * (p + 1) + r];
    }
}

// The exact minimum of 1/2 x'ax - b'x with x >= 0 on the columns that have
// a diagonal (the others keep `x` as given): Lawson and Hanson's active set
// on the normal equations, which ends at the minimum in finitely many steps.
void solveNonNegative(const std::vector<double>& a, const std::vector<double>& b, std::size_t m,
                      std::vector<double>& x) {
    std::vector<bool> active(m, false);   // held at 0
    std::vector<bool> passive(m, false);  // free
    for (std::size_t j = 0; j < m; ++j) {
        if (a[j * m + j] > 0) {
            active[j] = true;
            x[j] = 0;
        }
    }
    std::vector<double> z;
    for (std::size_t outer = 0; outer < 3 * m + 3; ++outer) {
        // The gradient of the objective's negative: where it rises most.
        std::size_t best = m;
        double most = 0;
        for (std::size_t j = 0; j < m; ++j) {
            if (!active[j]) continue;
            double w = b[j];
            for (std::size_t k = 0; k < m; ++k) w -= a[j * m + k] * x[k];
            if (w > most * (1 + 1e-12) && w > 1e-15 * std::fabs(b[j])) {
                most = w;
                best = j;
            }
        }
        if (best == m) return;
        active[best] = false;
        passive[best] = true;
        for (std::size_t inner = 0; inner < 3 * m + 3; ++inner) {
            std::vector<std::size_t> in;
            for (std::size_t j = 0; j < m; ++j) {
                if (passive[j]) in.push_back(j);
            }
            solveOn(a, b, m, in, z);
            bool positive = true;
            for (const std::size_t j : in) positive = positive && z[j] > 0;
            if (positive) {
                for (const std::size_t j : in) x[j] = z[j];
                break;
            }
            // Step towards z as far as x stays at least 0; what reaches 0 leaves.
            double step = 1;
            for (const std::size_t j : in) {
                if (z[j] <= 0) step = std::min(step, x[j] / (x[j] - z[j]));
            }
            for (const std::size_t j : in) {
                x[j] += step * (z[j] - x[j]);
                if (x[j] <= 1e-300 || (z[j] <= 0 && x[j] <= 1e-12 * std::fabs(z[j] - x[j]))) {
                    x[j] = 0;
                    passive[j] = false;
                    active[j] = true;
                }
            }
        }
    }
}

// The fit with the columns `left` leaves out held at 0.
LinearFit fit(const Samples& samples, const std::vector<double>& prior,
              const std::vector<bool>& left) {
    const std::size_t m = samples.columns;
    std::vector<double> a(m * m, 0);
    std::vector<double> b(m, 0);
    std::vector<double> row(m, 0);
    LinearFit result;
    double mean = 0;
    result.used.assign(m, false);
    for (std::size_t i = 0; i < samples.y.size(); ++i) {
        const double y = samples.y[i];
        if (!(y > 0)) continue;
        samples.row(i, row.data());
        const double w = 1 / (y * y);
        for (std::size_t j = 0; j < m; ++j) {
            if (row[j] == 0 || left[j]) continue;
            result.used[j] = true;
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
    solveNonNegative(a, b, m, beta);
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

std::vector<double> partialRSquared(const Samples& samples, const std::vector<double>& prior,
                                    const LinearFit& full) {
    std::vector<bool> left(samples.columns, false);
    const double residual = unexplained(full);
    std::vector<double> partial(samples.columns, 0);
    for (std::size_t j = 0; j < samples.columns; ++j) {
        if (!full.used[j]) continue;
        left[j] = true;
        const double without = unexplained(fit(samples, prior, left));
        left[j] = false;
        partial[j] = without > 0 ? std::max(0.0, 1 - residual / without) : 0;
    }
    return partial;
}
