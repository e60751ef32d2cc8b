// The parameter listing of the printed page: numbered lines of text above
// the plot, in the font size of the tick labels.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/canvas.h"
#include "display/pixels.h"
#include "engine/plot_settings.h"

namespace display {

struct ListingLine {
  int row;  // line n stands S pixels below line n - 1 (see PlaceListing)
  std::string text;
  friend bool operator==(const ListingLine&, const ListingLine&) = default;
};

// A listing: one column, or two where a right column stands beside the
// left lines of the same rows (the N-spin listing).
struct Listing {
  std::vector<ListingLine> left, right;
  friend bool operator==(const Listing&, const Listing&) = default;
};

// Where a listing of rows 0 .. lastRow stands on a page of width W and
// height H: its left edge at Mx + W div 10 (Mx being the plot's horizontal
// margin), its first row at H div 20, the rows S = (3 H) div 100 apart as
// designed. A listing that would reach past the upper part of the page
// (kListingShare of its height) closes up so that the plot below it keeps
// the rest, but its rows stay at least 1.2 lines of FONTSCALE apart.
// `bottom` is the lower edge of the last row's text: the plot starts below.
struct ListingPlace {
  Pixels left = 0, top = 0, step = 0;
  double bottom = 0;
};
inline constexpr double kListingShare = 0.45;
ListingPlace PlaceListing(const Canvas& page, int lastRow, const engine::PlotSettings& settings);
// The highest row of the lines (0 for none).
int LastRow(std::span<const ListingLine> lines);

// Draws the lines in the font size FONTSCALE, line n at (left, top + n S) of
// their place.
void ParameterListing(Canvas& page, std::span<const ListingLine> lines, const engine::PlotSettings& settings);

// The highest row of a listing, and the listing drawn: the left column at
// the place's left edge, the right one beside the widest line of the left
// that stands beside it.
int LastRow(const Listing& listing);
void DrawListing(Canvas& page, const Listing& listing, const engine::PlotSettings& settings);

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
