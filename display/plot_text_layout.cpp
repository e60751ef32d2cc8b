/*
 * Lays out plot texts. TextPlacer keeps a text only if its measured box overlaps none kept
 * earlier, so the order of calls decides who gets contested space. LayOutTopTexts first assigns
 * the title, the caption and the legend entries to TopBand rows. It sets their tops only
 * afterwards, since a row's height can still grow, and derives the legend samples from those tops.
 * LayOutTextsBelow records the measurements from which TextsBelow computes the room under the plot
 * area.
 */
#include "display/plot_text_layout.h"

#include <algorithm>
#include <cmath>

namespace display {

bool TextPlacer::Place(double x, double y, int points, const std::string& text) {
  const auto extent = Measure(points, text);
  const Box box{x, y, x + extent.width, y + extent.height};
  for (const auto& other : placed_) {
    if (box.Overlaps(other.box)) return false;
  }
  placed_.push_back({x, y, points, text, box});
  return true;
}

std::size_t TopBand::Place(double left, double width, double height) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    bool clear = true;
    // Clear means a gap on one side of every span in the row: beside [100, 200] with a gap of 10,
    // an item from 205 is refused and one from 210 accepted.
    for (const auto& [l, r] : rows_[i].spans) clear = clear && (left + width + gap_ <= l || r + gap_ <= left);
    if (clear) {
      rows_[i].spans.push_back({left, left + width});
      rows_[i].height = std::max(rows_[i].height, height);
      return i;
    }
  }
  rows_.push_back({height, {{left, left + width}}});
  return rows_.size() - 1;
}

double TopBand::RowTop(std::size_t row) const {
  double y = top_;
  // Each earlier row adds its height and half a gap: top 10, gap 8 and heights 12 and 15 give
  // RowTop(2) = 45. row may not exceed the row count.
  for (std::size_t i = 0; i < row; ++i) y += rows_[i].height + gap_ / 2;
  return y;
}

double TopBand::Bottom() const { return rows_.empty() ? top_ : RowTop(rows_.size() - 1) + rows_.back().height; }

TopTexts LayOutTopTexts(const Canvas& canvas, const std::string& title, const std::string& caption,
                        std::span<const LegendEntry> legend, const PlotMetrics& m, double reservedTop) {
  const double W = canvas.Width();
  const double gap = m.gap;
  // Each item goes into a row of its band; the rows' tops are known once
  // every item has its row, since a row grows to its highest item.
  TopTexts top;
  // Parallel to top.items: each item's band and row, read back once all rows are known.
  std::vector<std::pair<const TopBand*, std::size_t>> rows;
  const auto add = [&](TopBand& band, double left, double width, double x, int points, const std::string& text) {
    rows.push_back({&band, band.Place(left, width, canvas.MeasureText(points, text).height)});
    top.items.push_back({x, 0, points, text});
  };
  TopBand titleBand(gap, gap);
  add(titleBand, std::floor(W / 3), canvas.MeasureText(m.fonts.title, title).width, std::floor(W / 3), m.fonts.title,
      title);
  // Starts a gap below the reserved band or the title's rows, whichever ends lower.
  TopBand lower(std::max(reservedTop, titleBand.Bottom()) + gap, gap);
  // Without a reserved band, the caption and the legend share the title's rows where they stand
  // clear of it.
  TopBand& captions = reservedTop > 0 ? lower : titleBand;
  add(captions, m.marginX, canvas.MeasureText(m.fonts.axis, caption).width, m.marginX, m.fonts.axis, caption);
  const double sample = std::round(24 * m.scale);
  const std::size_t firstEntry = top.items.size();
  for (const LegendEntry& entry : legend) {
    const double width = sample + gap / 2 + canvas.MeasureText(m.fonts.axis, entry.text).width;
    // Every entry ends a gap from the right edge, so their spans always overlap and no two entries
    // share a row.
    const double left = W - gap - width;
    add(captions, left, width, left + sample + gap / 2, m.fonts.axis, entry.text);
  }
  for (std::size_t i = 0; i < top.items.size(); ++i) top.items[i].y = rows[i].first->RowTop(rows[i].second);
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const TopTexts::Item& item = top.items[firstEntry + i];
    const double middle = item.y + canvas.MeasureText(item.points, item.text).height / 2;
    // The sample runs level at the text's middle, ending half a gap before it.
    top.legendSamples.push_back({{item.x - gap / 2 - sample, middle, item.x - gap / 2, middle}, legend[i].colour});
  }
  top.bottom = captions.Bottom();
  return top;
}

TextsBelow LayOutTextsBelow(const Canvas& canvas, const std::string& caption, const PlotMetrics& m, bool axisAtBottom) {
  TextsBelow below;
  below.labelHeight = canvas.MeasureText(m.fonts.scale, "0123456789.-").height;
  const TextExtent extent = canvas.MeasureText(m.fonts.axis, caption);
  below.captionWidth = extent.width;
  below.captionHeight = extent.height;
  below.gap = m.gap;
  below.labelTop = std::max(m.gap, m.tick);
  below.scale = m.scale;
  below.axisAtBottom = axisAtBottom;
  return below;
}

double TextsBelow::Height() const {
  return axisAtBottom ? labelTop + labelHeight + gap / 2 + captionHeight + scale : gap / 2 + captionHeight + scale;
}

double TextsBelow::CaptionTop(double bottom) const {
  // Matches Height: the caption's top plus its height and scale ends Height below bottom.
  return axisAtBottom ? bottom + labelTop + labelHeight + gap / 2 : bottom + gap / 2;
}

}  // namespace display
