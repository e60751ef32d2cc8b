// The N-spin main window in the family's look: its single parameter edits,
// buttons and plot options. The grids of the spins and pairs, the spin-count
// selector and the observation choice are the window's own
// (app/polylex_window.cpp). Label colours by kind of parameter: lime for
// normalisation, sweep and window, red for the radio-frequency field,
// fuchsia for the chemical exchange.
#include "app/layouts.h"
#include "display/plot_options.h"

namespace polylex {
namespace {

using app::Colour;
using app::ControlPlace;
using app::Kind;
using app::ParameterPlace;
using app::Tab;

constexpr ParameterPlace kParameters[] = {
    // "H0 + Instrumentation": the normalisation above the grids, the sweep below them
    {"FNORM", Tab::H0, "Normalisation Factor", Colour::Lime, 16, 8, 16, 24,
     "Set > 1.0 for absolute values on spectrum plot"},
    {"EQ", Tab::H0, "Equivalent Spins", Colour::Yellow, 280, 8, 280, 24,
     "Groups of equivalent spins, such as 123,45 (spins 1-3 and 4-5); empty for none"},
    {"FMIN", Tab::H0, "Frequency Min. Hz", Colour::Lime, 16, 344, 16, 360},
    {"FMAX", Tab::H0, "Frequency Max. Hz", Colour::Lime, 184, 344, 184, 360},
    {"FINC", Tab::H0, "Frequency Increment Hz", Colour::Lime, 352, 344, 352, 360},
    // "H1": the field and the window above the observation
    {"RFF", Tab::H1, "Radio Frequency Field nT", Colour::Red, 16, 48, 16, 64, "Typical range 0.1 to 100.0"},
    {"DV", Tab::H1, "Spectrometer Window Hz", Colour::Lime, 16, 141, 16, 157},
    // "Exchange": the mutual exchange on top, the second site below it
    // (the number of sites and site B's grids are the window's own)
    {"XPERM", Tab::Exchange, "Exchange Permutation", Colour::Fuchsia, 16, 8, 16, 24,
     "The new number of each spin in turn, such as 2143 (spins 1 and 2 exchange, and 3 and 4); empty: none"},
    {"XRATE", Tab::Exchange, "Exchange Rate s-1", Colour::Fuchsia, 184, 8, 184, 24,
     "First-order rate of the exchange the permutation describes"},
    {"PB", Tab::Exchange, "Population of Site B", Colour::Fuchsia, 184, 64, 184, 80,
     "Between 0 and 1; site A has 1 - PB"},
    {"KAB", Tab::Exchange, "Rate Site A to B s-1", Colour::Fuchsia, 352, 64, 352, 80,
     "Rate from site A to site B; back: KAB (1 - PB) / PB"},
    {"MAP", Tab::Exchange, "Spin Map A to B", Colour::Fuchsia, 16, 120, 16, 136,
     "The spin of site B that each spin of site A becomes, such as 2134; empty: the same numbers"},
};

constexpr ControlPlace kControls[] = {
    {Tab::H0, Kind::Button, app::kPrintButton, "Print", {}, {29, 416, 75, 25}},
    {Tab::H0, Kind::Button, app::kCalculate, "Calculate", {}, {192, 416, 75, 25}},
    {Tab::H0, Kind::Button, app::kPlotButton, "Plot", {}, {352, 416, 75, 25}},

    {Tab::HR, Kind::Label, "FieldUnitLabel", "Fields in rad -1/2 sec -1/2", {}, {340, 200}},

    // The options of the plot and the page, as in the three-spin window.
    {Tab::General, Kind::Edit, "PltTitle", display::kTitleForPlot, Colour::SkyBlue, {24, 32, 152, 21}},
    {Tab::General, Kind::Edit, "PltXlabel", display::kXAxisLabel, Colour::Yellow, {24, 88, 152, 21}},
    {Tab::General, Kind::Edit, "PltYlabel", display::kYAxisLabel, Colour::Yellow, {24, 144, 152, 21}},
    {Tab::General, Kind::Label, "Label2", "Font size for title", {}, {200, 16}},
    {Tab::General, Kind::NumberEdit, "FONTTITLEt", {}, Colour::SkyBlue, {200, 32, 40, 21}},
    {Tab::General, Kind::Label, "Label1", "Pen size for plotting", {}, {360, 16}},
    {Tab::General, Kind::NumberEdit, "PENSIZEt", {}, Colour::Lime, {360, 32, 40, 21}},
    {Tab::General, Kind::Label, "Label3", "Font size for axis labels", {}, {192, 96}},
    {Tab::General, Kind::NumberEdit, "FONTAXISt", {}, Colour::Yellow, {192, 112, 41, 21}},
    {Tab::General, Kind::Label, "Label4", "Font size for axis scale", {}, {368, 96}},
    {Tab::General, Kind::NumberEdit, "FONTSCALEt", {}, Colour::Aqua, {368, 112, 41, 21}},
    // The offset captions name the axis that the margin moves: the
    // horizontal margin (XOFFSET) shifts the Y axis.
    {Tab::General, Kind::Label, "Label6", "Y axis % offset", {}, {24, 241}},
    {Tab::General, Kind::NumberEdit, "Xoffsett", {}, {}, {24, 260, 121, 21}},
    {Tab::General, Kind::Label, "Label7", "X axis % offset", {}, {24, 188}},
    {Tab::General, Kind::NumberEdit, "Yoffsett", {}, {}, {24, 207, 121, 21}},
    {Tab::General, Kind::Label, "Label5", "Normalise Intensity", {}, {376, 176}},
    {Tab::General, Kind::CheckBox, "NormaliseCheckBox", "", Colour::Red, {337, 168, 24, 23}},
    {Tab::General, Kind::CheckBox, "PrintParamsCheckBox", "Print Spectrum Parameters", {}, {337, 207, 149, 23}},
};

constexpr app::PlotNumberEdit kPlotNumbers[] = {
    {"PENSIZE", "PENSIZEt", "Label1", "PenSizetChange", true},
    {"FONTTITLE", "FONTTITLEt", "Label2", "FONTTITLEtChange"},
    {"FONTAXIS", "FONTAXISt", "Label3", "FONTAXIStChange"},
    {"FONTSCALE", "FONTSCALEt", "Label4", "FONTSCALEtChange"},
    {"XOFFSET", "Xoffsett", "Label6", "XoffsettChange"},
    {"YOFFSET", "Yoffsett", "Label7", "YoffsettChange"},
};

constexpr std::string_view kAbout =
    "\r\nPolylex for Windows version 1.0"
    "\r\n"
    "\r\nMade by the Duolex, Trilex and Polylex developers"
    "\r\n"
    "\r\nDecember 2026"
    "\r\nDeveloped by the Duolex and Trilex team, an independent open-source project, 2026";

constexpr std::string_view kHelp =
    "\r\nRef. R. K. Wangsness and F. Bloch, The dynamical theory of nuclear induction, Phys. Rev. 89, 728-739 "
    "(1953)"
    "\r\n"
    "\r\nFourier analysis methods: J. W. Cooley and J. W. Tukey, Math. Comput. 19, 297-301 (1965)"
    "\r\n";

// The caption names N; the window sets it whenever N changes.
constexpr app::FormLayout kLayout{
    "Polylex",
    "Polylex NMR 4 Spin ",
    {305, 181, 640, 500},
    {0, 0, 636, 496},
    kParameters,
    {},
    {},
    kControls,
    kPlotNumbers,
    kAbout,
    kHelp,
};

}  // namespace

const app::FormLayout& WindowLayout() { return kLayout; }

}  // namespace polylex
