// The parameter listing of the printed page: numbered lines of text over the
// plot, in the font size of the tick labels.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/canvas.h"
#include "engine/plot_settings.h"

namespace display {

struct ListingLine {
  int row;  // line n stands S = (3 H) div 100 pixels below line n - 1
  std::string text;
  friend bool operator==(const ListingLine&, const ListingLine&) = default;
};

// Draws the lines in the font size FONTSCALE, line n at
// (Mx + W div 10, H div 20 + n S), Mx being the plot's horizontal margin.
void ParameterListing(Canvas& page, std::span<const ListingLine> lines, const engine::PlotSettings& settings);

// Building blocks of the lines: the general and the exponent number texts,
// and a field in rad^-1/2 s^-1/2 with its square per 2 pi as a rate in Hz:
// caption + G(field) + "  rad -1/2 sec -1/2    :     " + square + "=" + E(rate) + " Hz".
std::string FieldLine(std::string_view caption, double field, std::string_view square, double rate);
// The radio-frequency field in nT and gamma B1 / 2 pi in Hz.
std::string RadioFrequencyLine(double RFF, double gammaB1PerTwoPi);
// x / 2 pi, with the program's pi.
double PerTwoPi(double x);
// gamma * RFF * 1e-9 / 2 pi: the nutation frequency of a field of RFF nT.
double NutationFrequency(double RFF);

}  // namespace display
