/*
 * Builds the peak marks of a plot. Each mark whose apex lies inside the plot area becomes three
 * triangle sides, with the apex size pixels above the peak. The mark's MarkText goes to the
 * TextPlacer, above the triangle or else below the peak.
 */
#include "display/plot_marks.h"

#include <cmath>

#include "display/plot_text_layout.h"

namespace display {

std::string MarkText(const PeakMark& mark, const AxisTicks& frequency, const AxisTicks& intensity) {
  // A hertzPerUnit of 1 is taken as a frequency axis in Hz; any other value as ppm, dividing the
  // mark's frequency by it.
  const char* unit = frequency.hertzPerUnit == 1 ? " Hz, " : " ppm, ";
  return AxisValueText(mark.frequency / frequency.hertzPerUnit, frequency.values, frequency.step, 2, 2) + unit +
         AxisValueText(mark.intensity, intensity.values, intensity.step, 1, 2);
}

std::vector<Segment> PlaceMarks(std::span<const PeakMark> marks, const PlotFrame& frame, const AxisTicks& frequency,
                                const AxisTicks& intensity, const PlotMetrics& m, TextPlacer& texts) {
  std::vector<Segment> sides;
  // Five screen pixels at the surface's scale: 5 × 6.25 = 31.25, rounded to 31 on a 600 dpi page.
  const double size = std::round(5 * m.scale);
  for (const PeakMark& mark : marks) {
    const double x = frame.X(mark.frequency), y = frame.Y(mark.intensity) - size;
    // Only the apex is tested, so the triangle's top side and the text may reach above the area.
    if (x < frame.left || x > frame.right || y < frame.top || y > frame.bottom) continue;
    sides.push_back({x, y, x - size, y - 2 * size});
    sides.push_back({x - size, y - 2 * size, x + size, y - 2 * size});
    sides.push_back({x + size, y - 2 * size, x, y});
    const std::string text = MarkText(mark, frequency, intensity);
    const auto extent = texts.Measure(m.fonts.scale, text);
    // The text goes above the triangle first; when the placer refuses it there, below the peak.
    if (!texts.Place(x - extent.width / 2, y - 2 * size - extent.height, m.fonts.scale, text)) {
      texts.Place(x - extent.width / 2, y + size, m.fonts.scale, text);
    }
  }
  return sides;
}

}  // namespace display
