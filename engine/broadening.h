// Gaussian instrument broadening of a simulated spectrum: lines that
// shimming has made partly Gaussian are the simulated (Lorentzian) lines
// convolved with a Gaussian of the instrument. Every model has the key GB
// (Hz, the Gaussian's full width at half height; 0 = none); the run applies
// it to the spectrum after the sweep, so that plots, exports, scans and fits
// all see the same broadened spectrum.
#pragma once

#include <span>
#include <string_view>

#include "engine/model.h"

namespace engine {

inline constexpr std::string_view kGaussianBroadeningKey = "GB";

// The description of GB, one entry in each model's parameters.
Parameter GaussianBroadeningParameter();

// The spectrum y at the points x convolved with a normalised Gaussian of
// full width at half height `fwhh` (Hz). The points may be unevenly spaced
// and in any order: each point weighs the stretch it stands for, half the
// distance between its neighbours in frequency order (an end point the whole
// spacing to its one neighbour), so a sweep's evenly spaced points weigh
// alike and measured points around a gap weigh by the stretch they cover. The Gaussian is cut where it falls
// below 2^-36 of its top (three full widths out) and renormalised over the
// points it covers: at the ends of the data, where part of it would fall
// outside, the spectrum is averaged over the part inside, so a flat
// baseline stays flat. A Gaussian narrower than the spacing leaves each
// point nearly as it is. Nothing changes for fwhh = 0. The points are shared
// among `threads` (0: every core) with the same result on any number.
void BroadenGaussian(std::span<const double> x, std::span<double> y, double fwhh, int threads = 0);

// GB of the values, when the model has it; 0 otherwise.
double GaussianBroadeningOf(const ParameterSet& values);

}  // namespace engine
