// The three programs as their users know them: each is a model with the
// designed texts that its windows and cwnmr show alike (the message at the
// end of a run, the parameter listing of the printed page) and the way its
// plot is drawn. A program links only its own; cwnmr finds polylex in a
// plug-in.
#pragma once

#include <string>
#include <string_view>

#include "display/draw_plot.h"
#include "display/parameter_listing.h"
#include "engine/model.h"
#include "engine/run.h"

namespace programs {

struct Program {
  std::string_view name;  // "duolex", "trilex", "polylex": files, cwnmr, the windows
  const engine::Model& (*model)();
  // The two-spin plot puts zero frequency on the vertical axis.
  display::Spins spins;
  // The message at the end of a completed run.
  std::string (*finishMessage)(const engine::RunResult& result);
  // The lines of the printed parameter listing of a run's values. Throws
  // engine::ArithmeticError when a derived value overflows.
  display::Listing (*listing)(const engine::ParameterSet& values);
};

// The plot of a run as the window and the pictures draw it: FNORM as the
// program now holds it (its top when above 1), whether every population is
// observed (the top is then 2.0), the program's style, the surface.
display::PlotInputs PlotInputsOf(const Program& program, double FNORM, bool allPopulationsObserved,
                                 display::Surface surface);

// The printed page: the plot of the table in the printed font sizes with
// `inputs`' further traces, and with the listing of the run's values above
// it when one is given. The listing is worked out before anything is drawn,
// so that an arithmetic fault there stops the page first.
void DrawPrintedPage(display::Canvas& page, const Program& program, const engine::SpectrumTable& table,
                     const engine::PlotSettings& settings, display::PlotInputs inputs,
                     const engine::ParameterSet* listValues);

const Program& Duolex();
const Program& Trilex();
const Program& Polylex();

}  // namespace programs
