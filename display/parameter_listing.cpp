/*
 * Places and draws the printed parameter listing, and builds the texts of its lines. PlaceListing
 * works out the left edge, the first row, the row step and the lower edge from the page size and
 * the FONTSCALE line height. ParameterListing and DrawListing both call it with the highest row,
 * set the font and write each line at top plus row times step. DrawListing also sets a right
 * column beside the widest left line that shares its rows. The remaining helpers format field and
 * radio-frequency lines and divide by 2 pi.
 */
#include "display/parameter_listing.h"

#include <algorithm>
#include <cmath>

#include "display/pixels.h"
#include "engine/constants.h"
#include "engine/number_text.h"

namespace display {

ListingPlace PlaceListing(const Canvas& page, int lastRow, const engine::PlotSettings& settings) {
  const Pixels W = page.Width(), H = page.Height();
  ListingPlace place;
  place.left = Margin(settings.XOFFSET, page.Width()) + W / 10;
  place.top = H / 20;
  place.step = 3 * H / 100;
  const double line = page.MeasureText(settings.FONTSCALE, "0").height;
  if (lastRow > 0) {
    const double room = std::floor((kListingShare * static_cast<double>(H) - static_cast<double>(place.top) - line) / lastRow);
    const double closest = std::ceil(1.2 * line);
    // The designed step holds unless the room is smaller, but the step never drops below 1.2
    // lines. That minimum wins over the room, so a long listing can still reach past
    // kListingShare.
    const double step = std::max(closest, std::min(static_cast<double>(place.step), room));
    // Clamped so that row offsets stay within the canvas coordinate bound even for a very large
    // font.
    place.step = static_cast<Pixels>(std::clamp(step, 0.0, kCoordinateLimit));
  }
  // With lastRow 0 or below, no step is added: the bottom is the first row's top plus one line.
  place.bottom = static_cast<double>(place.top + std::max(lastRow, 0) * place.step) + line;
  return place;
}

int LastRow(std::span<const ListingLine> lines) {
  int last = 0;
  for (const auto& line : lines) last = std::max(last, line.row);
  return last;
}

void ParameterListing(Canvas& page, std::span<const ListingLine> lines, const engine::PlotSettings& settings) {
  const ListingPlace place = PlaceListing(page, LastRow(lines), settings);
  page.SetFontSize(settings.FONTSCALE);
  for (const auto& line : lines) {
    page.TextOut(ToCoordinate(place.left), ToCoordinate(place.top + line.row * place.step), line.text);
  }
}

int LastRow(const Listing& listing) { return std::max(LastRow(listing.left), LastRow(listing.right)); }

void DrawListing(Canvas& page, const Listing& listing, const engine::PlotSettings& settings) {
  const ListingPlace place = PlaceListing(page, LastRow(listing), settings);
  // The right column clears the left lines beside it.
  int firstRight = LastRow(listing) + 1;
  for (const ListingLine& line : listing.right) firstRight = std::min(firstRight, line.row);
  double widest = 0;
  for (const ListingLine& line : listing.left) {
    // Only left lines on or below the first right row can run into the right column; lines above
    // it may be wider.
    if (line.row >= firstRight) widest = std::max(widest, page.MeasureText(settings.FONTSCALE, line.text).width);
  }
  // A quarter inch between the columns at any surface resolution.
  const double gap = page.PixelsPerInch() / 4;
  const double right = static_cast<double>(place.left) + widest + gap;
  page.SetFontSize(settings.FONTSCALE);
  for (const ListingLine& line : listing.left) {
    page.TextOut(ToCoordinate(place.left), ToCoordinate(place.top + line.row * place.step), line.text);
  }
  for (const ListingLine& line : listing.right) {
    page.TextOut(ToCoordinate(right), ToCoordinate(place.top + line.row * place.step), line.text);
  }
}

std::string FieldLine(std::string_view caption, double field, std::string_view square, double rate) {
  std::string text(caption);
  text += engine::GeneralNumberText(field);
  text += "  rad -1/2 sec -1/2    :     ";
  text += square;
  text += '=';
  text += engine::ExponentNumberText(rate);
  text += " Hz";
  return text;
}

std::string RadioFrequencyLine(double RFF, double gammaB1PerTwoPi) {
  return "Radio Frequency Field =" + engine::GeneralNumberText(RFF) + "  nT" +
         "   : GAMA(proton)*B1/2Pi = " + engine::ExponentNumberText(gammaB1PerTwoPi) + " Hz";
}

double PerTwoPi(double x) { return x / (2 * engine::Pi); }

// The field in nT times 1e-9 gives tesla; times Gamma and per 2 pi.
double NutationFrequency(double RFF) { return engine::Gamma * RFF * 1e-9 / (2 * engine::Pi); }

}  // namespace display
