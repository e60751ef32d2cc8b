// The views of the plot window without the window: walking forward and
// back, pans that take one step, and the zoom limits.
#include "display/plot_view_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

using display::PlotView;

// The designed view against which every limit below is judged: 600 to 640 Hz, a width of 40, and
// intensities 0 to 1.2. A million times wider is a width of 4e7, a thousand million times narrower
// is 4e-8, and a million widths away is a shift of 4e7.
constexpr PlotView kDesigned{600, 640, 0, 1.2};

TEST(ZoomLimits, JudgedAgainstTheDesignedView) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    PlotView view;
    bool allowed;
  } cases[] = {
      {"the designed view", kDesigned, true},
      {"a part of it", {610, 615, 0.2, 0.9}, true},
      {"a million times wider", {-2e7, 2e7, 0, 1.2}, true},
      {"more than a million times wider", {-2.1e7, 2.1e7, 0, 1.2}, false},
      {"a thousand million times narrower", {612, 612 + 4e-8, 0, 1.2}, true},
      {"narrower still", {612, 612 + 3.9e-8, 0, 1.2}, false},
      {"a million widths away", {600 + 4e7, 640 + 4e7, 0, 1.2}, true},
      {"further away", {600 + 4.1e7, 640 + 4.1e7, 0, 1.2}, false},
      {"the intensity axis judged the same way", {610, 615, 0, 1.2e-10}, false},
      {"reversed", {615, 610, 0, 1.2}, false},
      {"no width", {610, 610, 0, 1.2}, false},
      {"an infinite end", {600, inf, 0, 1.2}, false},
      {"a NaN", {600, 640, std::nan(""), 1.2}, false},
  };
  // Each case is judged against kDesigned, and its name is printed when it fails.
  for (const auto& c : cases) EXPECT_EQ(display::WithinZoomLimits(c.view, kDesigned), c.allowed) << c.name;
  // A designed view without a range judges nothing but the view's own ends.
  EXPECT_TRUE(display::WithinZoomLimits({1, 2e300, 0, 1}, {5, 5, 0, 0}));
}

// One walk through the views, each step with what it does and the view it
// leaves shown; a refused step changes nothing, not even the revision.
TEST(PlotViewHistory, ShowsMovesAndWalksBackStepByStep) {
  using Views = display::PlotViewHistory;
  // a and b are two zoom steps. panned and further are two positions of one pan and keep b's 2 Hz
  // width, so Back from further returns to b.
  const PlotView a{610, 620, 0, 1.2}, b{612, 614, 0.5, 1}, panned{611, 613, 0.5, 1}, further{610.5, 612.5, 0.5, 1};
  const struct {
    const char* step;
    // A std::function holds both the capturing and the non-capturing lambdas in one field type;
    // run reports whether the step was taken.
    std::function<bool(Views&)> run;
    bool done;
    std::optional<PlotView> shown;
  } walk[] = {
      {"nothing before the designed view", [](Views& v) { return v.Back(); }, false, std::nullopt},
      {"show a", [&](Views& v) { return v.Show(a, kDesigned); }, true, a},
      {"show b", [&](Views& v) { return v.Show(b, kDesigned); }, true, b},
      {"a pan begins as a step", [&](Views& v) { return v.Show(panned, kDesigned); }, true, panned},
      {"and goes on in the same step", [&](Views& v) { return v.Move(further, kDesigned); }, true, further},
      {"a pan beyond the limits stops",
       [](Views& v) {
         // A width of 1e9 is 2.5e7 designed widths, past the million allowed, so the pan stops at
         // further.
         return v.Move({0, 1e9, 0, 1}, kDesigned);
       },
       false, further},
      {"a view beyond the limits is refused",
       [](Views& v) {
         // A width of 1e-9 is narrower than 4e-8, the thousand-millionth of the designed 40 Hz.
         return v.Show(PlotView{612, 612 + 1e-9, 0, 1}, kDesigned);
       },
       false, further},
      {"no view without the designed one to judge it", [&](Views& v) { return v.Show(a, std::nullopt); }, false,
       further},
      {"back over the whole pan", [](Views& v) { return v.Back(); }, true, b},
      {"home", [](Views& v) { return v.Reset(), true; }, true, std::nullopt},
      {"home from home takes no step", [](Views& v) { return v.Reset(), false; }, false, std::nullopt},
      {"back from home", [](Views& v) { return v.Back(); }, true, b},
      {"back", [](Views& v) { return v.Back(); }, true, a},
      {"back to the designed view", [](Views& v) { return v.Back(); }, true, std::nullopt},
      {"and no further", [](Views& v) { return v.Back(); }, false, std::nullopt},
      {"show a once more", [&](Views& v) { return v.Show(a, kDesigned); }, true, a},
      {"forget every view", [](Views& v) { return v.Clear(), true; }, true, std::nullopt},
      {"none before it", [](Views& v) { return v.Back(); }, false, std::nullopt},
  };
  // One history is walked through every step in order, so each expectation depends on the steps
  // before it.
  Views views;
  for (const auto& s : walk) {
    SCOPED_TRACE(s.step);
    // The revision is read before each step: it must change exactly when the step reports it was
    // done.
    const auto revision = views.Revision();
    EXPECT_EQ(s.run(views), s.done);
    EXPECT_EQ(views.Revision() != revision, s.done);
    // Whether a view is shown is compared first, and a mismatch ends the walk, so Current() is
    // dereferenced only when a view is expected.
    ASSERT_EQ(views.Current().has_value(), s.shown.has_value());
    if (s.shown) {
      EXPECT_EQ(views.Current()->fLeft, s.shown->fLeft);
      EXPECT_EQ(views.Current()->fRight, s.shown->fRight);
    }
  }
}

}  // namespace
