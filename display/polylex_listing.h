// The N-spin program's plot inputs and printed page: the plot of the last
// spectrum and the parameter listing of the values that made it.
#pragma once

#include <span>
#include <vector>

#include "display/canvas.h"
#include "display/draw_plot.h"
#include "display/parameter_listing.h"
#include "models/polylex/program.h"

namespace display {

// The listing in the family's wording: the normalisation, sweep, N, field
// and window across the top; then in two columns the spin system on the left
// (shifts "Frequency V1 =610  Hz", couplings "Scalar coupling J12 =5  Hz",
// correlations) and the relaxation on the right (random fields, scalar
// fields, dipolar correlations, dipolar modulation fields with their squares
// per 2 pi in Hz). Only the spins and pairs of the run's N are listed.
struct PolylexListing {
  std::vector<ListingLine> left, right;
};

// The lines of a run's values. Throws engine::ArithmeticError when a
// derived value overflows.
PolylexListing PolylexListingLines(const polylex::RunParameters& run);

// Draws the listing above the plot in the font size FONTSCALE, placed as
// the family's listing (PlaceListing): the left column at its left edge,
// the right one beside the widest line of the left that stands beside it.
void DrawPolylexListing(Canvas& page, const PolylexListing& listing, const engine::PlotSettings& settings);

// FNORM as entered now, the populations of the last run, the three-spin
// placement of the trace.
PlotInputs PolylexPlotInputs(const polylex::Program& program, Surface surface);

// The printed page: the plot of the last spectrum in the printed font sizes,
// normalised as asked, with the further traces, and the listing of the
// values of the last run above it when asked for. The listing is worked out first,
// so that an arithmetic fault stops the page before anything is drawn.
void DrawPolylexPage(Canvas& page, const polylex::Program& program, bool normalise, bool listParameters,
                     std::span<const Trace> traces = {});

}  // namespace display
