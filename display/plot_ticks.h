// The ticks of a plot's axes: round values (1, 2 or 5 times a power of ten)
// no closer than their labels allow, the texts of their values, and where
// those labels stand.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "display/plot_metrics.h"
#include "display/plot_types.h"

namespace display {

class TextPlacer;
struct ScaledTrace;

// Round tick values for a range: steps of 1, 2 or 5 times a power of ten,
// about `target` of them and never closer than `minimumStep`.
std::vector<double> RoundTicks(double low, double high, int target, double minimumStep = 0);
// The texts of an axis' tick values: as many decimals as the step needs,
// or, where the values are all small and the step needs many decimals, in
// exponent notation ("2e-9", "1.2e-8").
std::vector<std::string> TickTexts(std::span<const double> ticks, double step);
// A value read on an axis with these ticks, written as its labels are with
// `extraDigits` more digits and, in fixed notation, at least `leastDecimals`
// decimals (a peak mark's frequency and height).
std::string AxisValueText(double value, std::span<const double> ticks, double step, int extraDigits, int leastDecimals);

struct AxisTicks {
  std::vector<double> values;  // in the axis' unit
  double step = 0;  // between neighbouring values; the whole range with fewer than two
  std::vector<std::string> texts;
  double hertzPerUnit = 1;  // of a frequency axis in ppm: the spectrometer frequency
};

// About ten round frequencies across the frame, in the unit of `axis`; where
// their labels in `points` with a gap would not fit between their
// neighbours, the step grows (three times at most) to what the widest label
// needs.
AxisTicks FrequencyTicks(const PlotFrame& frame, const Canvas& canvas, int points, double gap,
                         const FrequencyAxis& axis = {});
// About ten round intensities up the frame, no closer than one and a half
// label lines of `labelHeight`.
AxisTicks IntensityTicks(const PlotFrame& frame, double labelHeight);

// The frequency labels, centred under their ticks a gap below the axis at
// `axisRow`: those that lie on the surface, overprint no text placed before
// and, where the axis runs above the bottom of the plot area, stand clear of
// the intensity axis, which runs on below it. Returns every tick's x.
std::vector<double> PlaceFrequencyLabels(const AxisTicks& ticks, const PlotFrame& frame, double axisRow,
                                         const PlotMetrics& m, TextPlacer& texts);
// The intensity labels, right of the axis hanging below their ticks. A label
// that would hang across the frequency axis, where the axis line covers it
// and the frequency labels stand below (the label of zero on the axis above
// all), stands on its tick instead, once the others have their places.
// Returns every tick's y.
std::vector<double> PlaceIntensityLabels(const AxisTicks& ticks, const PlotFrame& frame, double axisRow,
                                         const PlotMetrics& m, TextPlacer& texts);
// A stack has no common intensity scale: each trace is labelled with its
// legend instead, above its base line at the left.
void PlaceStackLabels(std::span<const ScaledTrace> traces, const PlotFrame& frame, const PlotMetrics& m,
                      TextPlacer& texts);

}  // namespace display
