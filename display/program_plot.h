// The plot and the printed page of each program, drawn from its state: the
// spectrum table and the values it was computed with, and the plot settings.
#pragma once

#include <vector>

#include "display/canvas.h"
#include "display/draw_plot.h"
#include "display/parameter_listing.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace display {

PlotInputs PlotInputsOf(const duolex::Program& program, Surface surface);
PlotInputs PlotInputsOf(const trilex::Program& program, Surface surface);

// The lines of the parameter listing: the values that the spectrum in the
// table was computed with, whatever has been typed since; none before a run
// has swept. Throws engine::ArithmeticError when a derived value overflows.
std::vector<ListingLine> ParameterListingLines(const duolex::Program& program);
std::vector<ListingLine> ParameterListingLines(const trilex::Program& program);

// The plot window: the plot settings as they stand, Normalise as Plot last
// set it.
template <class Program>
PlotFrame DrawWindowPlot(Canvas& window, const Program& program) {
  return DrawPlot(window, program.Spectrum, program.Plot, PlotInputsOf(program, Surface::Window));
}

// The printed page: the plot in the printed font sizes, normalised as the
// check box says at the time of printing, with any further traces, and the
// parameter listing when asked for, above the plot. The listing is worked out
// first, so that an arithmetic fault stops the page before anything is drawn.
template <class Program>
void DrawPrintedPage(Canvas& page, const Program& program, bool normalise, bool listParameters,
                     std::span<const Trace> traces = {}) {
  std::vector<ListingLine> listing;
  if (listParameters) listing = ParameterListingLines(program);
  engine::PlotSettings settings = program.Plot;
  settings.Normalise = normalise;
  PlotInputs inputs = PlotInputsOf(program, Surface::Page);
  inputs.traces.assign(traces.begin(), traces.end());
  if (listParameters) inputs.reservedTop = PlaceListing(page, LastRow(listing), settings).bottom;
  DrawPlot(page, program.Spectrum, settings, inputs);
  if (listParameters) ParameterListing(page, listing, settings);
}

}  // namespace display
