// Whether a fit explains the measured points.
#include "fitting/verdict.h"

#include <algorithm>
#include <cmath>

namespace fitting::detail {

bool WithinNoise(double variance, double noiseVariance) {
  return variance <= kWithinNoise * kWithinNoise * noiseVariance;
}

double LagOneCorrelation(std::span<const double> residual) {
  double lagged = 0, squares = 0;
  for (std::size_t i = 0; i < residual.size(); ++i) {
    squares += residual[i] * residual[i];
    if (i + 1 < residual.size()) lagged += residual[i] * residual[i + 1];
  }
  return squares > 0 ? lagged / squares : 0;
}

// The residual is structured when neighbouring residuals correlate beyond 4
// times the spread that noise gives and by at least 0.2: then a smooth misfit
// carries a fifth of the residual or more, of the size of half the noise,
// which biases the values by more than their errors. A residual below half
// the noise is not judged by its structure: there the noise estimate itself
// is no noise but the curvature of the lines of noise-free data, and the fit
// is as exact as it gets.
Misfit JudgeResidual(double deviation, double noise, double correlation, std::size_t points) {
  if (deviation > kWithinNoise * noise) return Misfit::AboveNoise;
  const double chance = 4 / std::sqrt(static_cast<double>(points));
  if (deviation >= noise / 2 && correlation > std::max(chance, 0.2)) return Misfit::Structured;
  return Misfit::None;
}

Verdict Judge(std::span<const double> residual, std::size_t fittedValues, double noise) {
  double rss = 0;
  for (double r : residual) rss += r * r;
  const double deviation = std::sqrt(rss / static_cast<double>(residual.size() - fittedValues));
  Verdict verdict;
  verdict.noiseRatio = deviation / noise;
  verdict.residualCorrelation = LagOneCorrelation(residual);
  verdict.misfit = JudgeResidual(deviation, noise, verdict.residualCorrelation, residual.size());
  return verdict;
}

}  // namespace fitting::detail
