#include "engine/broadening.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "engine/sweep.h"

namespace engine {

Parameter GaussianBroadeningParameter() {
  return {std::string(kGaussianBroadeningKey),
          "Hz",
          "Gaussian instrument broadening of the spectrum, a full width at half height (0: none)",
          "0.0",
          Role::Physics,
          Quantity::Frequency,
          false,
          0,
          kUnbounded,
          1};
}

void BroadenGaussian(std::span<const double> x, std::span<double> y, double fwhh, int threads) {
  if (x.size() != y.size()) throw std::invalid_argument("BroadenGaussian: x and y differ in length");
  if (fwhh == 0 || x.size() < 2) return;
  const std::size_t n = x.size();
  // The points in frequency order.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!std::is_sorted(x.begin(), x.end())) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
  }
  std::vector<double> f(n), v(n), weight(n);
  for (std::size_t k = 0; k < n; ++k) {
    f[k] = x[order[k]];
    v[k] = y[order[k]];
  }
  // Each point stands for the stretch between the midpoints to its
  // neighbours, an end point for the whole spacing to its one neighbour:
  // on a sweep's even grid every point weighs alike.
  for (std::size_t k = 0; k < n; ++k) {
    weight[k] = k == 0       ? f[1] - f[0]
                : k == n - 1 ? f[n - 1] - f[n - 2]
                             : (f[k + 1] - f[k - 1]) / 2;
  }
  // Relative to the largest, so that no sum of weights overflows whatever
  // the spacing.
  const double largest = *std::max_element(weight.begin(), weight.end());
  if (largest > 0) {
    for (double& w : weight) w /= largest;
  }
  // exp(-4 ln 2 (d / fwhh)^2): the Gaussian of that full width at half height.
  const double scale = 4 * std::log(2.0) / (fwhh * fwhh);
  const double reach = 3 * fwhh;

  // Each point on its own, in chunks on the cores: the same sums in the same
  // order whatever the number of threads.
  constexpr std::size_t kChunk = 512;
  std::vector<double> out(n);
  RunChunks(static_cast<std::int32_t>((n + kChunk - 1) / kChunk), threads, [&](std::int32_t chunk) {
    const std::size_t first = static_cast<std::size_t>(chunk) * kChunk, end = std::min(n, first + kChunk);
    // The points within reach of f[k]: [low, high).
    auto low = static_cast<std::size_t>(
        std::lower_bound(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(first), f[first] - reach) - f.begin());
    std::size_t high = first;
    std::vector<double> g;
    for (std::size_t k = first; k < end; ++k) {
      while (f[k] - f[low] > reach) ++low;
      while (high < n && f[high] - f[k] <= reach) ++high;
      g.resize(high - low);
      double norm = 0;
      for (std::size_t j = low; j < high; ++j) {
        const double d = f[j] - f[k];
        g[j - low] = std::exp(-scale * d * d) * weight[j];
        norm += g[j - low];
      }
      // The weights normalised first: the result is an average of the
      // values and cannot overflow where they do not. A point that stands
      // alone (its neighbours all at its own frequency) keeps its value.
      if (!(norm > 0)) {
        out[k] = v[k];
        continue;
      }
      double sum = 0;
      for (std::size_t j = low; j < high; ++j) sum += g[j - low] / norm * v[j];
      out[k] = sum;
    }
  });
  for (std::size_t k = 0; k < n; ++k) y[order[k]] = out[k];
}

double GaussianBroadeningOf(const ParameterSet& values) {
  const Model& model = values.GetModel();
  return model.Find(kGaussianBroadeningKey) != nullptr ? values[kGaussianBroadeningKey] : 0.0;
}

}  // namespace engine
