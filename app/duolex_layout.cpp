// The two-spin main window: captions, places, colours and hints of its
// controls, and its boxes of the density matrix. Label colours by kind of
// parameter: lime for normalisation, sweep, window and random fields, yellow
// for the spin-system terms, red for the radio-frequency and dipolar fields,
// aqua for the quadrupolar (scalar second kind) terms.
#include "app/layouts.h"
#include "display/plot_options.h"

namespace duolex {
namespace {

using app::BoxPlace;
using app::Colour;
using app::ControlPlace;
using app::Kind;
using app::ParameterPlace;
using app::Tab;

constexpr ParameterPlace kParameters[] = {
    // "H0 + Instrumentation": columns 16, 152, 288
    {"FNORM", Tab::H0, "Normalisation Factor", Colour::Lime, 16, 8, 16, 24,
     "Set > 1.0 for absolute values on spectrum plot", true},
    {"WO", Tab::H0, "Centre Frequency", Colour::Lime, 288, 8, 288, 24},
    {"AJB", Tab::H0, "Scalar Coupling Hz", Colour::Yellow, 16, 64, 16, 80},
    {"DELTA", Tab::H0, "Chemical Shift Hz", Colour::Yellow, 288, 64, 288, 80, "", true},
    {"FMIN", Tab::H0, "Frequency Min. Hz", Colour::Lime, 16, 128, 16, 144},
    {"FMAX", Tab::H0, "Frequency Max. Hz", Colour::Lime, 152, 128, 152, 144},
    {"FINC", Tab::H0, "Frequency Increment Hz", Colour::Lime, 288, 128, 288, 144},
    // "H1"
    {"RFF", Tab::H1, "RF Field nT", Colour::Red, 16, 48, 16, 64, "Typical range 0.1 to 100.0"},
    {"PHASE", Tab::H1, "Dispersion Mode %", Colour::Yellow, 152, 48, 152, 64},
    {"DV", Tab::H1, "Spectromter Window Hz", Colour::Lime, 288, 48, 288, 64},
    // "HR": left column 16, right column 256
    {"FA", Tab::HR, "Random Field at  A", Colour::Lime, 16, 40, 16, 56},
    {"COREL", Tab::HR, "Correlation ( 0 to 1 )", Colour::Lime, 16, 88, 16, 104},
    {"ASYM", Tab::HR, "Asymmetry", Colour::Lime, 16, 136, 16, 152},
    {"DIPOLE", Tab::HR, " Dipolar Field", Colour::Red, 16, 192, 16, 208, "", false, "DipoleLabel"},
    {"RT", Tab::HR, "Exchange Mean Life s.", Colour::Yellow, 256, 40, 256, 56, "AB to BA Chemical exchange"},
    {"QA", Tab::HR, "Scalar 2 Field at A", Colour::Aqua, 256, 96, 256, 112,
     "Scalar coupling to rapidly relaxing quadrupolar nucleus"},
    {"RJQ", Tab::HR, "Scalar  Coupling Ratio", Colour::Aqua, 256, 144, 256, 160},
};

// The first Calculate reads the edits in the designed order.
constexpr std::string_view kReadOrder[] = {"FNORM", "WO", "AJB",   "DELTA", "FMIN", "FMAX", "FINC", "RFF", "PHASE",
                                           "DV",    "FA", "COREL", "ASYM",  "RT",   "QA",   "RJQ",  "DIPOLE"};

// The "Density Matrix" tab, drawn like an energy-level diagram: P44 at the
// top, P11 at the bottom, P22 left, P33 right; at start the imaginary parts
// of the single-quantum elements (the absorption) are ticked.
constexpr BoxPlace kBoxes[] = {
    {"P12Im", "P12 Im", Colour::Yellow, {40, 144, 57, 23}, true},
    {"P13Im", "P13 Im", Colour::Yellow, {264, 147, 57, 23}, true},
    {"P24Im", "P24 Im", Colour::Yellow, {40, 48, 57, 23}, true},
    {"P34Im", "P34 Im", Colour::Yellow, {264, 40, 57, 23}, true},
    {"P12Re", "P12 Re", Colour::Yellow, {40, 160, 60, 23}},
    {"P13Re", "P13 Re", Colour::Yellow, {264, 163, 60, 23}},
    {"P24Re", "P24 Re", Colour::Yellow, {40, 64, 60, 23}},
    {"P34Re", "P34 Re", Colour::Yellow, {264, 56, 60, 23}},
    {"P11", "P11", Colour::Red, {160, 176, 43, 23}},
    {"P22", "P22", Colour::Red, {8, 96, 43, 23}},
    {"P33", "P33", Colour::Red, {312, 96, 43, 23}},
    {"P44", "P44", Colour::Red, {160, 24, 43, 23}},
    {"P14Re", "P14 Re", Colour::Fuchsia, {160, 112, 60, 23}},
    {"P14Im", "P14 Im", Colour::Fuchsia, {160, 80, 57, 23}},
    {"P23Re", "P23 Re", Colour::Lime, {216, 96, 60, 23}},
    {"P23Im", "P23 Im", Colour::Lime, {104, 96, 57, 23}},
};

constexpr ControlPlace kControls[] = {
    {Tab::H0, Kind::Button, app::kPrintButton, "Print", {}, {32, 200, 75, 25}},
    {Tab::H0, Kind::Button, app::kCalculate, "Calculate", {}, {176, 200, 75, 25}},
    {Tab::H0, Kind::Button, app::kPlotButton, "Plot", {}, {320, 200, 75, 25}},

    app::DensityMatrixSelectAt(144),

    // The energy-level diagram of the "Density Matrix" tab: names of the
    // levels (populations) and of the elements beside their boxes.
    {Tab::DM, Kind::Label, "P44Label", "P44", Colour::Red, {160, 48}},
    {Tab::DM, Kind::Label, "P22Label", "P22", Colour::Red, {8, 120}},
    {Tab::DM, Kind::Label, "P33Label", "P33", Colour::Red, {304, 120}},
    {Tab::DM, Kind::Label, "P11Label", "P11", Colour::Red, {160, 200}},
    {Tab::DM, Kind::Label, "P13Label", "P13", Colour::Yellow, {264, 186}},
    {Tab::DM, Kind::Label, "P12Label", "P12", Colour::Yellow, {40, 184}},
    {Tab::DM, Kind::Label, "P24Label", "P24", Colour::Yellow, {40, 24}},
    {Tab::DM, Kind::Label, "P34Label", "P34", Colour::Yellow, {264, 24}},
    {Tab::DM, Kind::Label, "P14Label", "P14", Colour::Fuchsia, {160, 136}},
    {Tab::DM,
     Kind::Panel,
     "DMPanel",
     "Set Imaginary parts of P12 + P13 + P24 + P34 for Absorption Mode Spectrum - or Real parts for the "
     "Dispersion Mode",
     {},
     {0, 216, 670, 41}},

    {Tab::General, Kind::Edit, "PltTitle", display::kTitleForPlot, Colour::SkyBlue, {24, 32, 121, 21}},
    {Tab::General, Kind::Edit, "PltXlabel", display::kXAxisLabel, Colour::Yellow, {24, 88, 121, 21}},
    {Tab::General, Kind::Edit, "PltYlabel", display::kYAxisLabel, Colour::Yellow, {24, 144, 121, 21}},
    {Tab::General, Kind::Label, "Label2", "Font size for title", {}, {192, 40}},
    {Tab::General, Kind::NumberEdit, "FONTTITLEt", {}, Colour::SkyBlue, {160, 32, 25, 21}},
    {Tab::General, Kind::Label, "Label1", "Pen size for plotting", {}, {360, 40}},
    {Tab::General, Kind::NumberEdit, "PENSIZEt", {}, Colour::Lime, {336, 32, 17, 21}},
    {Tab::General, Kind::Label, "Label3", "Font size for axis labels", {}, {192, 96}},
    {Tab::General, Kind::NumberEdit, "FONTAXISt", {}, Colour::Yellow, {160, 88, 25, 21}},
    {Tab::General, Kind::Label, "Label4", "Font size for axis scale", {}, {368, 96}},
    {Tab::General, Kind::NumberEdit, "FONTSCALEt", {}, Colour::Aqua, {336, 88, 25, 21}},
    {Tab::General, Kind::Label, "Label5", "Normalise Intensity", {}, {360, 144}},
    {Tab::General, Kind::CheckBox, "NormaliseCheckBox", "", Colour::Red, {336, 144, 24, 23}},
    {Tab::General, Kind::CheckBox, "PrintParamsCheckBox", "Print Spectrum Parameters", {}, {32, 200, 149, 23}},
    {Tab::General,
     Kind::CheckBox,
     app::kSpecDumpCheckBox,
     "Output Spectrum to csv file",
     {},
     {232, 200, 152, 23},
     "To /tmp/NMR.csv"},
    // The offset captions name the axis that the margin moves: the horizontal
    // margin (XOFFSET) shifts the Y axis.
    {Tab::General, Kind::Label, "Label7", "Y axis % offset", {}, {232, 237}},
    {Tab::General, Kind::NumberEdit, "XOFFSETt", {}, {}, {232, 256, 121, 21}},
    {Tab::General, Kind::Label, "Label6", "X axis % offset", {}, {32, 237}},
    {Tab::General, Kind::NumberEdit, "YOFFSETt", {}, {}, {32, 256, 121, 21}},
};

// The offsets have no handler: the first Calculate alone reads them.
constexpr app::PlotNumberEdit kPlotNumbers[] = {
    {"PENSIZE", "PENSIZEt", "Label1", "PenSizetChange", true},
    {"FONTTITLE", "FONTTITLEt", "Label2", "FONTTITLEtChange"},
    {"FONTAXIS", "FONTAXISt", "Label3", "FONTAXIStChange"},
    {"FONTSCALE", "FONTSCALEt", "Label4", "FONTSCALEtChange"},
    {"XOFFSET", "XOFFSETt", "Label7"},
    {"YOFFSET", "YOFFSETt", "Label6"},
};

constexpr std::string_view kAbout =
    "\r\nDuolex for Windows version 1.7"
    "\r\n"
    "\r\nMade by the Duolex and Trilex developers"
    "\r\n"
    "\r\nDedicated to Felix Bloch on the 80th anniversary of the first nuclear induction experiment, Stanford, "
    "January 1946"
    "\r\nDeveloped by the Duolex and Trilex team, an independent open-source project, 2026";

constexpr std::string_view kHelp =
    "\r\nRef. I. Solomon, Relaxation processes in a system of two spins, Phys. Rev. 99, 559-565 (1955)"
    "\r\n"
    "\r\nFourier analysis methods: J. W. Cooley and J. W. Tukey, Math. Comput. 19, 297-301 (1965)"
    "\r\n";

constexpr app::FormLayout kLayout{
    "",
    "Duolex NMR 2 Spin ",
    {512, 187, 684, 370},
    {0, 32, 680, 329},
    kParameters,
    kReadOrder,
    kBoxes,
    kControls,
    kPlotNumbers,
    kAbout,
    kHelp,
    /*reloadPrintersBeforePrinting=*/true,
};

}  // namespace

const app::FormLayout& WindowLayout() { return kLayout; }

}  // namespace duolex
