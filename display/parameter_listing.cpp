#include "display/parameter_listing.h"

#include "display/pixels.h"
#include "engine/constants.h"
#include "engine/number_text.h"

namespace display {

void ParameterListing(Canvas& page, std::span<const ListingLine> lines, const engine::PlotSettings& settings) {
  const Pixels W = page.Width(), H = page.Height();
  const Pixels left = Margin(settings.XOFFSET, page.Width()) + W / 10;
  const Pixels S = 3 * H / 100;
  page.SetFontSize(settings.FONTSCALE);
  for (const auto& line : lines) page.TextOut(ToCoordinate(left), ToCoordinate(H / 20 + line.row * S), line.text);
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

double NutationFrequency(double RFF) { return engine::Gamma * RFF * 1e-9 / (2 * engine::Pi); }

}  // namespace display
