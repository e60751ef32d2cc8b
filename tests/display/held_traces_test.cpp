// Held traces without the window: which runs are held, in which shade, and
// what their legends say about the run shown now.
#include "display/held_traces.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using display::ParameterTexts;

TEST(HeldLegend, NamesTheKeysThatDifferInTheProgramsOrder) {
  const ParameterTexts current{{"N", "4"}, {"V1", "610"}, {"V2", "620"}, {"J12", "5"}, {"J13", "5"}, {"FA", "0.5"}};
  const struct {
    ParameterTexts held;
    const char* legend;
  } cases[] = {
      {current, ""},
      {{{"N", "4"}, {"V1", "610"}, {"V2", "620"}, {"J12", "7"}, {"J13", "5"}, {"FA", "0.5"}}, "J12 = 7"},
      {{{"N", "4"}, {"V1", "611"}, {"V2", "620"}, {"J12", "7"}, {"J13", "5"}, {"FA", "0.5"}}, "V1 = 611, J12 = 7"},
      // Spins the current run does not have are not compared: N names the change.
      {{{"N", "5"}, {"V1", "610"}, {"V5", "660"}, {"V2", "620"}, {"J12", "5"}}, "N = 5"},
      // Past four changes, the rest as "…".
      {{{"N", "3"}, {"V1", "1"}, {"V2", "2"}, {"J12", "3"}, {"J13", "4"}, {"FA", "5"}},
       "N = 3, V1 = 1, V2 = 2, J12 = 3, …"},
  };
  for (const auto& c : cases) EXPECT_EQ(display::ChangedParameters(c.held, current), c.legend);
}

// The main window's runs as the plot window reports them: each run's
// spectrum (a line at a frequency of its own; the same frequency, the same
// spectrum) and the values it reports for its last run.
struct Runs {
  display::HeldTraces held;
  std::vector<double> f{0, 1, 2, 3}, y{0, 0, 0, 0};
  ParameterTexts values;
  bool hold = true;

  display::ShownSpectrum Shown() const { return {f, y, values}; }
  // A Calculate that draws the line at `line` and reports `reported`; a
  // refused run leaves the spectrum and reports the edits typed since.
  std::optional<std::string> Run(int line, ParameterTexts reported, bool refused = false) {
    const display::ShownSpectrum before = Shown();
    held.BeforeCalculate(hold ? &before : nullptr);
    if (!refused) {
      y.assign(4, 0);
      y[static_cast<std::size_t>(line)] = 1;
    }
    values = std::move(reported);
    const display::ShownSpectrum after = Shown();
    return held.AfterCalculate(&after);
  }
  std::vector<std::string> Legends() const {
    std::vector<std::string> legends;
    for (const auto& trace : held.Traces()) legends.push_back(trace.legend);
    return legends;
  }
};

ParameterTexts Jab(const char* jab, const char* jac = "5") { return {{"JAB", jab}, {"JAC", jac}}; }

// A sequence of runs, each with the legends of the held traces after it.
TEST(HeldTraces, HoldWhatARunReplacedNamedByWhatDiffersFromTheRunShown) {
  using Legends = std::vector<std::string>;
  const struct {
    const char* what;
    bool hold;
    int line;
    ParameterTexts reported;
    bool refused;
    Legends legends;
    bool changed;  // what the plot shows of the held traces
  } steps[] = {
      {"Hold off: nothing is held", false, 1, Jab("5"), false, {}, false},
      {"held: named by the value that differs", true, 2, Jab("7"), false, {"JAB = 5"}, true},
      {"the same spectrum again: nothing to compare", true, 2, Jab("7"), false, {"JAB = 5"}, false},
      {"a refused run keeps the values that made the spectrum shown", true, 0, Jab("1", "1"), true, {"JAB = 5"}, false},
      {"a run that differs in nothing listed: its number", true, 3, Jab("7"), false, {"JAB = 5", "held 2"}, true},
      {"two that would read alike get their numbers",
       true,
       1,
       Jab("7", "6"),
       false,
       {"JAB = 5, JAC = 5", "JAC = 5 (held 2)", "JAC = 5 (held 3)"},
       true},
      {"Hold off again",
       false,
       3,
       Jab("7", "6"),
       false,
       {"JAB = 5, JAC = 5", "JAC = 5 (held 2)", "JAC = 5 (held 3)"},
       false},
      {"the spectrum held last is not held twice",
       true,
       0,
       Jab("7", "6"),
       false,
       {"JAB = 5, JAC = 5", "JAC = 5 (held 2)", "JAC = 5 (held 3)"},
       false},
  };
  Runs runs;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const auto revision = runs.held.Revision();
    runs.hold = step.hold;
    EXPECT_FALSE(runs.Run(step.line, step.reported, step.refused));
    EXPECT_EQ(runs.Legends(), step.legends);
    EXPECT_EQ(runs.held.Revision() != revision, step.changed);
  }
}

// Ten held traces at most, each in a shade of its own that it keeps; a new
// one takes the shade the oldest let go.
TEST(HeldTraces, TenShadesTheOldestGoesAndClearCountsFromOne) {
  Runs runs;
  runs.hold = false;
  runs.Run(0, {});
  runs.hold = true;
  for (int i = 1; i <= 10; ++i) EXPECT_FALSE(runs.Run(i % 2, {}));
  ASSERT_EQ(runs.held.Traces().size(), display::kMostHeldTraces);
  std::set<std::tuple<int, int, int>> shades;
  for (const auto& trace : runs.held.Traces()) shades.insert({trace.colour.red, trace.colour.green, trace.colour.blue});
  EXPECT_EQ(shades.size(), display::kMostHeldTraces);
  const display::Rgb oldest = runs.held.Traces().front().colour;
  EXPECT_EQ(runs.Run(2, {}), "At most 10 held traces: the oldest was let go");
  EXPECT_EQ(runs.held.Traces().front().number, 2);
  EXPECT_TRUE(runs.held.Traces().back().colour == oldest);
  EXPECT_EQ(runs.held.Traces().back().legend, "held 11");

  const auto revision = runs.held.Revision();
  runs.held.Clear();
  EXPECT_NE(runs.held.Revision(), revision);
  runs.Run(3, {});
  ASSERT_EQ(runs.held.Traces().size(), 1u);
  EXPECT_EQ(runs.held.Traces()[0].legend, "held 1");
  EXPECT_TRUE(runs.held.Traces()[0].colour == display::kHeldColours[0]);
}

// The values noted for the spectrum shown change only with the spectrum,
// unless the spectrum comes from elsewhere now (new content).
TEST(HeldTraces, ANewContentTakesTheValuesOfItsSpectrum) {
  Runs runs;
  runs.hold = false;
  runs.Run(1, Jab("5"));
  runs.hold = true;
  runs.Run(1, Jab("9"), true);  // refused: JAB = 5 made the spectrum
  runs.Run(2, Jab("7"));
  EXPECT_EQ(runs.held.Traces().at(0).legend, "JAB = 5");
  runs.held.ForgetRun();
  runs.hold = false;
  runs.Run(2, Jab("8"), true);  // the same spectrum, reported by another content
  EXPECT_EQ(runs.held.Traces().at(0).legend, "JAB = 5");
  runs.hold = true;
  runs.Run(3, Jab("8"));
  EXPECT_EQ(runs.held.Traces().at(1).parameters, Jab("8"));
}

}  // namespace
