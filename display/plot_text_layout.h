// Where the texts of a plot stand: each is placed only where it overprints
// no text placed before it, in the order of their claims on the space; the
// title, the intensity caption and the legend go into rows at the top, clear
// of each other; the frequency labels and caption take the room below the
// plot area.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "display/canvas.h"
#include "display/plot_geometry.h"
#include "display/plot_metrics.h"

namespace display {

struct PlacedText {
  double x, y;  // the top left corner of its box
  int points;
  std::string text;
  Box box;
};

// The texts of one drawing as the surface measures them, each kept only
// where it overprints none of those kept before.
class TextPlacer {
 public:
  explicit TextPlacer(const Canvas& canvas) : canvas_(canvas) {}
  TextExtent Measure(int points, const std::string& text) const { return canvas_.MeasureText(points, text); }
  double SurfaceWidth() const { return canvas_.Width(); }
  // Keeps the text with its box at (x, y) unless the box overlaps one kept
  // before; whether it was kept.
  bool Place(double x, double y, int points, const std::string& text);
  const std::vector<PlacedText>& Placed() const { return placed_; }
  std::vector<PlacedText> Take() && { return std::move(placed_); }

 private:
  const Canvas& canvas_;
  std::vector<PlacedText> placed_;
};

// Text rows from `top` down: each item goes into the first row where it
// stands a gap clear of the items there, or into a new row below. A row is
// as high as its highest item; rows are half a gap apart.
class TopBand {
 public:
  TopBand(double top, double gap) : top_(top), gap_(gap) {}

  // Returns the row the item went into.
  std::size_t Place(double left, double width, double height);
  double RowTop(std::size_t row) const;
  // The bottom of the last row; the top when there is none.
  double Bottom() const;

 private:
  struct Row {
    double height;
    std::vector<std::pair<double, double>> spans;
  };
  double top_, gap_;
  std::vector<Row> rows_;
};

struct LegendEntry {
  std::string text;
  Rgb colour;
};

// The texts at the top of a plot, where they stand, in the order of their
// claims on the space: the title, the intensity caption, the legend.
struct TopTexts {
  struct Item {
    double x, y;
    int points;
    std::string text;
  };
  std::vector<Item> items;
  std::vector<std::pair<Segment, Rgb>> legendSamples;  // a short line in each entry's colour, left of its text
  double bottom = 0;  // of the rows of the caption and the legend: the plot area starts a gap below
};

// The title a third of the way across, the intensity caption above the
// axis (at the left margin), the legend entries at the right. Below a band
// reserved for other texts (the printed listing) down to `reservedTop`, the
// caption and the legend start a gap below that band, and below the title,
// which keeps its place above.
TopTexts LayOutTopTexts(const Canvas& canvas, const std::string& title, const std::string& caption,
                        std::span<const LegendEntry> legend, const PlotMetrics& m, double reservedTop);

// The room below the plot area: the frequency labels when the axis runs
// along its bottom, then the frequency caption, which stays below the plot
// area also where the axis runs higher up.
struct TextsBelow {
  double labelHeight = 0;  // of a line of tick labels
  double captionWidth = 0, captionHeight = 0;
  double gap = 0, labelTop = 0;  // of the labels below the axis: max(gap, tick)
  double scale = 1;
  bool axisAtBottom = true;

  double Height() const;
  // The top of the frequency caption below a plot area ending at `bottom`.
  double CaptionTop(double bottom) const;
};

TextsBelow LayOutTextsBelow(const Canvas& canvas, const std::string& caption, const PlotMetrics& m, bool axisAtBottom);

}  // namespace display
