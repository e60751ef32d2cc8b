// The three-spin main window: captions, places, colours and hints of its
// controls, and its boxes of the density matrix. Label colours by kind of
// parameter: lime for normalisation, sweep, window, random fields and their
// correlations, yellow for shifts and couplings, red for the radio-frequency
// and dipolar terms, aqua for the quadrupolar (scalar second kind) terms.
#include "app/layouts.h"
#include "display/plot_options.h"

namespace trilex {
namespace {

using app::BoxPlace;
using app::Colour;
using app::ControlPlace;
using app::Kind;
using app::ParameterPlace;
using app::Tab;

// Caption width for DAB, DAC and DBC, the only kParameters entries that pass a width. One constant
// for the three keeps them equal, so a new value resizes all three together and must still fit the
// gaps between their columns at x 16, 193 and 392, which are 177 and 199 pixels. In the table
// below, each key gets its tab, caption, colour and two coordinate pairs. FNORM, RFF and QA add a
// hint. The HR entries from CAB on also add an empty hint, a false flag and their own label object
// name.
constexpr int kModulationLabelWidth = 140;

// Every handler is bound to the exit event only.
constexpr ParameterPlace kParameters[] = {
    // "H0 + Instrumentation": middle column 184, right column 376
    {"FNORM", Tab::H0, "Normalisation Factor", Colour::Lime, 16, 8, 16, 24,
     "Set > 1.0 for absolute values on spectrum plot"},
    {"VA", Tab::H0, "Chemical Shift A Hz", Colour::Yellow, 16, 72, 16, 88},
    {"VB", Tab::H0, "Chemical Shift B Hz", Colour::Yellow, 184, 72, 184, 88},
    {"VC", Tab::H0, "Chemical Shift C Hz", Colour::Yellow, 376, 72, 376, 88},
    {"JAB", Tab::H0, "Scalar Coupling JAB Hz", Colour::Yellow, 24, 136, 24, 152},
    {"JAC", Tab::H0, "Scalar Coupling JAC Hz", Colour::Yellow, 184, 136, 184, 152},
    {"JBC", Tab::H0, "Scalar Coupling JBC Hz", Colour::Yellow, 376, 136, 376, 152},
    {"FMIN", Tab::H0, "Frequency Min. Hz", Colour::Lime, 29, 200, 24, 216},
    {"FMAX", Tab::H0, "Frequency Max. Hz", Colour::Lime, 184, 200, 184, 216},
    {"FINC", Tab::H0, "Frequency Increment Hz", Colour::Lime, 376, 200, 376, 216},
    // "H1"
    {"RFF", Tab::H1, "Radio Frequency Field nT", Colour::Red, 16, 48, 16, 64, "Typical range 0.1 to 100.0"},
    {"DV", Tab::H1, "Spectromter Window Hz", Colour::Lime, 16, 141, 16, 160},
    // "HR"
    {"FA", Tab::HR, "Random Field at  A", Colour::Lime, 16, 24, 16, 40},
    {"FB", Tab::HR, "Random Field at B", Colour::Lime, 184, 24, 184, 40},
    {"FC", Tab::HR, "Random Field at C   ", Colour::Lime, 392, 24, 392, 40},
    {"CAB", Tab::HR, "Correlation CAB ( 0 to 1 )", Colour::Lime, 16, 88, 16, 104, "", false, "CORELLabelAB"},
    {"CAC", Tab::HR, "Correlation CAC", Colour::Lime, 192, 88, 192, 104, "", false, "CORELLabelAC"},
    {"CBC", Tab::HR, "Correlation CBC", Colour::Lime, 392, 88, 392, 104, "", false, "CORELLabelBC"},
    {"DA", Tab::HR, " Dipolar Correlation at A", Colour::Red, 16, 144, 16, 160, "", false, "DipoleLabelA"},
    {"DB", Tab::HR, "Dipolar Correlation at B", Colour::Red, 193, 144, 193, 160, "", false, "DipoleLabelB"},
    {"DC", Tab::HR, "Diploar Corelation at C  ", Colour::Red, 392, 144, 392, 160, "", false, "DipoleLabelC"},
    // The three modulation captions are the widest of the sheet: room to
    // their right, the three equally wide.
    {"DAB", Tab::HR, "Dipolar field modulation DAB (", Colour::Red, 16, 200, 16, 216, "", false, "DmodLabelAB",
     kModulationLabelWidth},
    {"DAC", Tab::HR, "Dipolar field modulation DAC", Colour::Red, 193, 200, 192, 216, "", false, "DmodLLabelAC",
     kModulationLabelWidth},
    {"DBC", Tab::HR, "Dipolar field modulation DBC", Colour::Red, 392, 200, 392, 216, "", false, "DmodLabelBC",
     kModulationLabelWidth},
    {"QA", Tab::HR, "Scalar 2 Field at A", Colour::Aqua, 13, 269, 11, 288,
     "Scalar coupling to rapidly relaxing quadrupolar nucleus"},
    {"RJQAB", Tab::HR, "Scalar  Coupling Ratio QAB", Colour::Aqua, 192, 269, 193, 288},
    {"RJQAC", Tab::HR, "Scalar Coupling Ratio QAC", Colour::Aqua, 392, 269, 386, 288},
};

// The first Calculate reads the edits in the designed order.
constexpr std::string_view kReadOrder[] = {"FNORM", "JAB", "JAC", "JBC", "VA", "VB", "VC", "FMIN", "FMAX",
                                           "FINC",  "DV",  "RFF", "DAB", "DAC", "DBC", "DA", "DB", "DC",
                                           "FA",    "FB",  "FC",  "CAB", "CAC", "CBC", "QA", "RJQAB", "RJQAC"};

// One box per unknown, laid out like the energy-level diagram with P88 at
// the top and P11 at the bottom. At start the single-quantum imaginary parts
// (the absorption) are ticked.
constexpr BoxPlace kBoxes[] = {
    {"P11", "P11", Colour::Red, {232, 305, 43, 23}},
    {"P22", "P22", Colour::Red, {40, 208, 43, 23}},
    {"P33", "P33", Colour::Red, {232, 209, 43, 23}},
    {"P44", "P44", Colour::Red, {440, 208, 43, 23}},
    {"P55", "P55", Colour::Red, {40, 88, 43, 23}},
    {"P66", "P66", Colour::Red, {232, 88, 43, 23}},
    {"P77", "P77", Colour::Red, {440, 88, 43, 23}},
    {"P88", "P88", Colour::Red, {232, 3, 43, 23}},
    {"P23Re", "P23 Re", Colour::Lime, {120, 223, 60, 23}},
    {"P24Re", "P24 Re", Colour::Lime, {232, 223, 60, 23}},
    {"P34Re", "P34 Re", Colour::Lime, {328, 224, 60, 23}},
    {"P56Re", "P56Re", Colour::Lime, {120, 101, 57, 23}},
    {"P57Re", "P57Re", Colour::Lime, {232, 101, 57, 23}},
    {"P67Re", "P67Re", Colour::Lime, {328, 101, 57, 23}},
    {"P23Im", "P23 Im", Colour::Lime, {120, 200, 57, 23}},
    {"P24Im", "P24 Im", Colour::Lime, {232, 186, 57, 23}},
    {"P34Im", "P34 Im", Colour::Lime, {328, 208, 57, 23}},
    {"P56Im", "P56Im", Colour::Lime, {120, 88, 54, 23}},
    {"P57Im", "P57Im", Colour::Lime, {232, 64, 54, 23}},
    {"P67Im", "P67Im", Colour::Lime, {328, 88, 54, 23}},
    {"P12Re", "P12 Re", Colour::Yellow, {40, 268, 60, 23}},
    {"P13Re", "P13 Re", Colour::Yellow, {232, 282, 60, 23}},
    {"P14Re", "P14 Re", Colour::Yellow, {440, 288, 60, 23}},
    {"P25Re", "P25Re", Colour::Yellow, {40, 185, 57, 23}},
    {"P26Re", "P26Re", Colour::Yellow, {120, 177, 57, 23}},
    {"P27Re", "P27Re", Colour::Yellow, {440, 127, 57, 23}},
    {"P35Re", "P35Re", Colour::Yellow, {120, 139, 57, 23}},
    {"P36Re", "P36Re", Colour::Yellow, {232, 163, 57, 23}},
    {"P37Re", "P37Re", Colour::Yellow, {328, 139, 57, 23}},
    {"P45Re", "P45Re", Colour::Yellow, {40, 124, 57, 23}},
    {"P46Re", "P46Re", Colour::Yellow, {328, 185, 57, 23}},
    {"P47Re", "P47Re", Colour::Yellow, {440, 185, 57, 23}},
    {"P58Re", "P58Re", Colour::Yellow, {40, 65, 57, 23}},
    {"P68Re", "P68Re", Colour::Yellow, {232, 41, 57, 23}},
    {"P78Re", "P78Re", Colour::Yellow, {440, 65, 57, 23}},
    {"P12Im", "P12 Im", Colour::Yellow, {40, 249, 57, 23}, true},
    {"P13Im", "P13 Im", Colour::Yellow, {232, 265, 57, 23}, true},
    {"P14Im", "P14 Im", Colour::Yellow, {440, 268, 57, 23}, true},
    {"P25Im", "P25Im", Colour::Yellow, {40, 170, 54, 23}, true},
    {"P26Im", "P26Im", Colour::Yellow, {120, 162, 54, 23}, true},
    {"P27Im", "P27Im", Colour::Yellow, {440, 111, 54, 23}, true},
    {"P35Im", "P35Im", Colour::Yellow, {120, 124, 54, 23}, true},
    {"P36Im", "P36Im", Colour::Yellow, {232, 147, 54, 23}, true},
    {"P37Im", "P37Im", Colour::Yellow, {328, 124, 54, 23}, true},
    {"P45Im", "P45Im", Colour::Yellow, {40, 111, 54, 23}, true},
    {"P46Im", "P46Im", Colour::Yellow, {328, 170, 54, 23}, true},
    {"P47Im", "P47Im", Colour::Yellow, {440, 170, 54, 23}, true},
    {"P58Im", "P58Im", Colour::Yellow, {40, 48, 54, 23}, true},
    {"P68Im", "P68Im", Colour::Yellow, {232, 26, 54, 23}, true},
    {"P78Im", "P78Im", Colour::Yellow, {440, 48, 54, 23}, true},
    {"P15Re", "P15Re", Colour::Fuchsia, {129, 305, 57, 23}},
    {"P16Re", "P16Re", Colour::Fuchsia, {288, 242, 57, 23}},
    {"P17Re", "P17Re", Colour::Fuchsia, {328, 305, 57, 23}},
    {"P28Re", "P28Re", Colour::Fuchsia, {129, 15, 57, 23}},
    {"P38Re", "P38Re", Colour::Fuchsia, {295, 65, 57, 23}},
    {"P48Re", "P48Re", Colour::Fuchsia, {328, 15, 57, 23}},
    {"P15Im", "P15Im", Colour::Fuchsia, {128, 288, 54, 23}},
    {"P16Im", "P16Im", Colour::Fuchsia, {176, 240, 54, 23}},
    {"P17Im", "P17Im", Colour::Fuchsia, {328, 288, 54, 23}},
    {"P28Im", "P28Im", Colour::Fuchsia, {128, 0, 54, 23}},
    {"P38Im", "P38Im", Colour::Fuchsia, {168, 64, 54, 23}},
    {"P48Im", "P48Im", Colour::Fuchsia, {328, 3, 54, 23}},
    {"P18Re", "P18Re", Colour::Aqua, {257, 124, 57, 23}},
    {"P18Im", "P18Im", Colour::Aqua, {183, 124, 54, 23}},
};

// The legend panels' colours repeat the classes of kBoxes, so a box moved to another class needs
// the matching colour there: red for the eight populations P11 to P88, lime for the six
// zero-quantum pairs, yellow for the fifteen single-quantum pairs, fuchsia for the six
// double-quantum pairs and aqua for the one triple-quantum pair, P18. The five panels share one
// row at y 336, each starting at, or up to two pixels left of, the previous one's right edge, e.g.
// 0 + 105 = 105 against 103. The last panel ends at 432 + 126 = 558.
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
     app::kSpecDumpCheckBox,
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

// Ties each plot setting to its controls by name: the setting's key, the NumberEdit and Label
// object names from kControls, and the name of its change handler. The names must match kControls
// letter for letter, including the trailing t of "Xoffsett" and the pairing of XOFFSET with
// Label6, whose caption speaks of the Y axis. Only the pen-size row passes the final flag.
constexpr app::PlotNumberEdit kPlotNumbers[] = {
    {"PENSIZE", "PENSIZEt", "Label1", "PenSizetChange", true},
    {"FONTTITLE", "FONTTITLEt", "Label2", "FONTTITLEtChange"},
    {"FONTAXIS", "FONTAXISt", "Label3", "FONTAXIStChange"},
    {"FONTSCALE", "FONTSCALEt", "Label4", "FONTSCALEtChange"},
    {"XOFFSET", "Xoffsett", "Label6", "XoffsettChange"},
    {"YOFFSET", "Yoffsett", "Label7", "YoffsettChange"},
};

// Text of the About box, joined at compile time from adjacent literals. Each piece starts with a
// CR LF pair, so the text opens with an empty line, and the bare "\r\n" pieces leave blank lines
// between entries.
constexpr std::string_view kAbout =
    "\r\nTrilex for Windows version 1.5"
    "\r\n"
    "\r\nMade by the Duolex and Trilex developers"
    "\r\n"
    "\r\nDecember 2026"
    "\r\nDeveloped by the Duolex and Trilex team, an independent open-source project, 2026";

// Help text in the same CR LF form as kAbout, with a blank line between its two references and a
// final line end.
constexpr std::string_view kHelp =
    "\r\nRef. A. G. Redfield, On the theory of relaxation processes, IBM J. Res. Dev. 1, 19-31 (1957)"
    "\r\n"
    "\r\nFourier analysis methods: J. W. Cooley and J. W. Tukey, Math. Comput. 19, 297-301 (1965)"
    "\r\n";

// Everything app::Start receives for this program, in one constant: the object name, the caption
// with its trailing space, two rectangles and the tables above. The second rectangle, 561 by 409
// at the origin, holds the legend row, which ends at x 558 and y 336 + 41 = 377. kReadOrder names
// the same 27 keys as kParameters, each once, so a key added to either table belongs in both.
// kBoxes holds 64 boxes: 8 populations plus a real and an imaginary part for each of the 28 pairs
// of levels. Only the 15 single-quantum imaginary parts pass true.
constexpr app::FormLayout kLayout{
    "Trilex",
    "Trilex NMR 3 Spin ",
    {305, 181, 602, 477},
    {0, 0, 561, 409},
    kParameters,
    kReadOrder,
    kBoxes,
    kControls,
    kPlotNumbers,
    kAbout,
    kHelp,
};

}  // namespace

// Returns the same constant-initialised object on every call, so nothing is built at run time and
// main can hand it to app::Start before anything else runs. The tables it refers to have static
// storage and outlive any use of the reference.
const app::FormLayout& WindowLayout() { return kLayout; }

}  // namespace trilex
