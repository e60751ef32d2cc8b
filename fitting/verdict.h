// Whether a fit explains the measured points: its residual against the noise
// the points show, and the structure of the residual. Internal to
// nmr_fitting.
#pragma once

#include <cstddef>
#include <span>

#include "fitting/fit.h"

namespace fitting::detail {

// How far a residual may stand above the noise, as a factor of its rms, and
// still explain the data: the noise estimate of a few hundred points is good
// to some per cent, so a factor of 2 is a misfit, never chance.
inline constexpr double kWithinNoise = 2;

// Whether a residual variance is within kWithinNoise (in rms) of that of the
// noise.
bool WithinNoise(double variance, double noiseVariance);

// The lag-1 autocorrelation of a residual, in frequency order: 0 with a
// spread of 1/sqrt(n) for noise, up to 1 for a systematic misfit, smooth from
// point to point; 0 for a residual that is zero throughout.
double LagOneCorrelation(std::span<const double> residual);

// How a residual of standard deviation `deviation` (on n - fitted values),
// lag-1 correlation `correlation` and `points` points fails to explain data
// of noise `noise`, if it does.
Misfit JudgeResidual(double deviation, double noise, double correlation, std::size_t points);

struct Verdict {
  Misfit misfit = Misfit::None;
  double noiseRatio = 0;           // the residual's standard deviation over the noise
  double residualCorrelation = 0;  // its lag-1 autocorrelation
};

// The verdict on the residual (in frequency order) of a fit of
// `fittedValues` values (varied keys, scale, baseline) to points of noise
// `noise`, in the same units.
Verdict Judge(std::span<const double> residual, std::size_t fittedValues, double noise);

}  // namespace fitting::detail
