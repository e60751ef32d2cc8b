/*
 * Fills the plot inputs of a program's run and draws the printed page, the listing placed first so
 * the plot takes the space below it.
 */
#include "programs/program.h"

namespace programs {

display::PlotInputs PlotInputsOf(const Program& program, double FNORM, bool allPopulationsObserved,
                                 display::Surface surface) {
  display::PlotInputs inputs;
  inputs.FNORM = FNORM;
  inputs.AllPopulationsObserved = allPopulationsObserved;
  inputs.spins = program.spins;
  inputs.surface = surface;
  return inputs;
}

void DrawPrintedPage(display::Canvas& page, const Program& program, const engine::SpectrumTable& table,
                     const engine::PlotSettings& settings, display::PlotInputs inputs,
                     const engine::ParameterSet* listValues) {
  display::Listing listing;
  if (listValues != nullptr) {
    listing = program.listing(*listValues);
    // The bottom of the listing's area becomes the top reserved above the plot.
    inputs.reservedTop = display::PlaceListing(page, display::LastRow(listing), settings).bottom;
  }
  // The printed page always uses the page surface, whatever surface the inputs held.
  inputs.surface = display::Surface::Page;
  display::DrawPlot(page, table, settings, inputs);
  if (listValues != nullptr) display::DrawListing(page, listing, settings);
}

}  // namespace programs
