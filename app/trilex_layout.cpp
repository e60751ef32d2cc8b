// Places and colours of the three-spin main window. Label colours by kind of
// parameter: lime for normalisation, sweep, window, random fields and their
// correlations, yellow for shifts and couplings, red for the radio-frequency
// and dipolar terms, aqua for the quadrupolar (scalar second kind) terms.
#include "app/layouts.h"
#include "display/plot_options.h"

namespace trilex {
namespace {

using app::Colour;
using app::ControlPlace;
using app::Kind;
using app::ParameterPlace;
using app::Tab;

constexpr int kModulationLabelWidth = 140;

constexpr ParameterPlace kParameters[] = {
    // "H0 + Instrumentation": middle column 184, right column 376
    {"FNORM", Colour::Lime, 16, 8, 16, 24},
    {"VA", Colour::Yellow, 16, 72, 16, 88},
    {"VB", Colour::Yellow, 184, 72, 184, 88},
    {"VC", Colour::Yellow, 376, 72, 376, 88},
    {"JAB", Colour::Yellow, 24, 136, 24, 152},
    {"JAC", Colour::Yellow, 184, 136, 184, 152},
    {"JBC", Colour::Yellow, 376, 136, 376, 152},
    {"FMIN", Colour::Lime, 29, 200, 24, 216},
    {"FMAX", Colour::Lime, 184, 200, 184, 216},
    {"FINC", Colour::Lime, 376, 200, 376, 216},
    // "H1"
    {"RFF", Colour::Red, 16, 48, 16, 64},
    {"DV", Colour::Lime, 16, 141, 16, 160},
    // "HR"
    {"FA", Colour::Lime, 16, 24, 16, 40},
    {"FB", Colour::Lime, 184, 24, 184, 40},
    {"FC", Colour::Lime, 392, 24, 392, 40},
    {"CAB", Colour::Lime, 16, 88, 16, 104, "CORELLabelAB"},
    {"CAC", Colour::Lime, 192, 88, 192, 104, "CORELLabelAC"},
    {"CBC", Colour::Lime, 392, 88, 392, 104, "CORELLabelBC"},
    {"DA", Colour::Red, 16, 144, 16, 160, "DipoleLabelA"},
    {"DB", Colour::Red, 193, 144, 193, 160, "DipoleLabelB"},
    {"DC", Colour::Red, 392, 144, 392, 160, "DipoleLabelC"},
    // The three modulation captions are the widest of the sheet: room to
    // their right, the three equally wide.
    {"DAB", Colour::Red, 16, 200, 16, 216, "DmodLabelAB", kModulationLabelWidth},
    {"DAC", Colour::Red, 193, 200, 192, 216, "DmodLLabelAC", kModulationLabelWidth},
    {"DBC", Colour::Red, 392, 200, 392, 216, "DmodLabelBC", kModulationLabelWidth},
    {"QA", Colour::Aqua, 13, 269, 11, 288},
    {"RJQAB", Colour::Aqua, 192, 269, 193, 288},
    {"RJQAC", Colour::Aqua, 392, 269, 386, 288},
};

constexpr ControlPlace kControls[] = {
    {Tab::H0, Kind::Button, app::kPrintButton, "Print", {}, {29, 296, 75, 25}},
    {Tab::H0, Kind::Button, app::kCalculate, "Calculate", {}, {192, 296, 75, 25}},
    {Tab::H0, Kind::Button, app::kPlotButton, "Plot", {}, {344, 296, 75, 25}},

    app::DensityMatrixSelectAt(248),

    // Colour legend of the coherence classes along the bottom of the
    // "Density Matrix" tab.
    {Tab::DM, Kind::Panel, "PopulationsPanel", "Level Populations", Colour::Red, {0, 336, 105, 41}},
    {Tab::DM, Kind::Panel, "ZeroQuantumPanel", "Zero Quantum", Colour::Lime, {103, 336, 114, 41}},
    {Tab::DM, Kind::Panel, "SingleQuantumPanel", "Single Quantum ", Colour::Yellow, {216, 336, 113, 41}},
    {Tab::DM, Kind::Panel, "DoubleQuantumPanel", "Double Quantum ", Colour::Fuchsia, {328, 336, 104, 41}},
    {Tab::DM, Kind::Panel, "TripleQuantumPanel", "Triple Quantum ", Colour::Aqua, {432, 336, 126, 41}},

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
    {Tab::General, Kind::Label, "Label5", "Normalise Intensity", {}, {376, 176}},
    {Tab::General, Kind::CheckBox, "NormaliseCheckBox", "", Colour::Red, {337, 168, 24, 23}},
    {Tab::General, Kind::CheckBox, "PrintParamsCheckBox", "Print Spectrum Parameters", {}, {337, 207, 149, 23}},
    {Tab::General,
     Kind::CheckBox,
     engine::kSpecDumpCheckBox,
     "Output Spectrum to csv file",
     {},
     {336, 248, 152, 23},
     "To /tmp"},
    // The offset captions name the axis that the margin moves: the horizontal
    // margin (XOFFSET) shifts the Y axis.
    {Tab::General, Kind::Label, "Label6", "Y axis % offset", {}, {24, 241}},
    {Tab::General, Kind::NumberEdit, "Xoffsett", {}, {}, {24, 260, 121, 21}},
    {Tab::General, Kind::Label, "Label7", "X axis % offset", {}, {24, 188}},
    {Tab::General, Kind::NumberEdit, "Yoffsett", {}, {}, {24, 207, 121, 21}},
};

constexpr app::EditLabel kPlotNumberLabels[] = {
    {"PENSIZEt", "Label1"},
    {"FONTTITLEt", "Label2"},
    {"FONTAXISt", "Label3"},
    {"FONTSCALEt", "Label4"},
    {"Xoffsett", "Label6"},
    {"Yoffsett", "Label7"},
};

constexpr std::string_view kAbout =
    "\r\nTrilex for Windows version 1.5"
    "\r\n"
    "\r\nMade by the Duolex and Trilex developers"
    "\r\n"
    "\r\nDecember 2026"
    "\r\nDeveloped by the Duolex and Trilex team, an independent open-source project, 2026";

constexpr std::string_view kHelp =
    "\r\nRef. A. G. Redfield, On the theory of relaxation processes, IBM J. Res. Dev. 1, 19-31 (1957)"
    "\r\n"
    "\r\nFourier analysis methods: J. W. Cooley and J. W. Tukey, Math. Comput. 19, 297-301 (1965)"
    "\r\n";

constexpr app::FormLayout kLayout{
    "trilex",
    "Trilex",
    "Trilex NMR 3 Spin ",
    {305, 181, 602, 477},
    {0, 0, 561, 409},
    kParameters,
    kControls,
    kPlotNumberLabels,
    kAbout,
    kHelp,
};

}  // namespace

const app::FormLayout& WindowLayout() { return kLayout; }

}  // namespace trilex
