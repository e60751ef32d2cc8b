// The two main windows as designed: caption, place and size, tabs, and every
// control with its name, tab, text, place, size, colour and hint. The
// expected values are written out here from the design, not taken from the
// window's own layout tables.
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <optional>
#include <utility>

#include "gui_support.h"

namespace {

using gui_testing::Duolex;
using gui_testing::Find;
using gui_testing::Window;
using gui_testing::Trilex;
using Strings = std::vector<std::string>;

// The masked colours compared below lie in 0 to 0xFFFFFF, so -1 can never equal a real colour and
// serves as the marker for a control that shows no colour of its own.
constexpr int kNone = -1;  // no colour of its own
// Colours are written as 0xRRGGBB so they compare directly with ColourOf, which drops the alpha
// byte; for example, yellow read as 0xFFFFFF00 becomes 0xFFFF00.
constexpr int kLime = 0x00FF00, kYellow = 0xFFFF00, kRed = 0xFF0000, kAqua = 0x00FFFF, kFuchsia = 0xFF00FF,
              kSkyBlue = 0xA6CAF0;

// One row of the design tables; each field is checked by ExpectControls, and aggregate
// initialisation fills them in declaration order, so table rows must give left and top before
// width and height, then colour, hint and checked.
struct Expected {
  const char* sheet;
  const char* name;
  const char* text;  // caption or initial text
  int left, top;
  // A width of 0 turns off the size check entirely, height included; labels use it because their
  // size follows the caption and font.
  int width = 0, height = 0;  // 0: sized to the caption, not checked
  int colour = kNone;
  // The tool tip is always compared, so the empty default means the control must carry no tool tip
  // at all.
  const char* hint = "";
  // Any negative value skips the check; 0 expects the box unticked and 1 ticked.
  int checked = -1;  // check boxes: 0 or 1
};

// A parameter's label and edit (121 x 21).
constexpr Expected LabelOf(const char* sheet, const char* name, const char* caption, int left, int top, int colour) {
  // Labels get width and height 0, so only their place, text and colour are checked, and the hint
  // stays empty.
  return {sheet, name, caption, left, top, 0, 0, colour};
}
// Edits always expect 121 x 21 and no colour of their own; a hint is given only where the design
// has one.
constexpr Expected EditOf(const char* sheet, const char* name, const char* text, int left, int top,
                          const char* hint = "") {
  return {sheet, name, text, left, top, 121, 21, kNone, hint};
}

// The two-spin window's controls, grouped by sheet; each row is looked up by name on its own, so
// the order of rows does not affect the checks.
const Expected kDuolex[] = {
    LabelOf("TabSheetH0", "FNORMLabel", "Normalisation Factor", 16, 8, kLime),
    EditOf("TabSheetH0", "FNORMt", "1.0", 16, 24, "Set > 1.0 for absolute values on spectrum plot"),
    LabelOf("TabSheetH0", "WOLabel", "Centre Frequency", 288, 8, kLime),
    EditOf("TabSheetH0", "WOt", "0.0", 288, 24),
    LabelOf("TabSheetH0", "AJBLabel", "Scalar Coupling Hz", 16, 64, kYellow),
    EditOf("TabSheetH0", "AJBt", "2.0", 16, 80),
    LabelOf("TabSheetH0", "DELTALabel", "Chemical Shift Hz", 288, 64, kYellow),
    EditOf("TabSheetH0", "DELTAt", "5.0", 288, 80),
    LabelOf("TabSheetH0", "FMINLabel", "Frequency Min. Hz", 16, 128, kLime),
    EditOf("TabSheetH0", "FMINt", "-10.0", 16, 144),
    LabelOf("TabSheetH0", "FMAXLabel", "Frequency Max. Hz", 152, 128, kLime),
    EditOf("TabSheetH0", "FMAXt", "10.0", 152, 144),
    LabelOf("TabSheetH0", "FINCLabel", "Frequency Increment Hz", 288, 128, kLime),
    EditOf("TabSheetH0", "FINCt", "0.01", 288, 144),
    {"TabSheetH0", "PrintButton", "Print", 32, 200, 75, 25},
    {"TabSheetH0", "Calculate", "Calculate", 176, 200, 75, 25},
    {"TabSheetH0", "PlotButton", "Plot", 320, 200, 75, 25},

    LabelOf("TabSheetH1", "RFFLabel", "RF Field nT", 16, 48, kRed),
    EditOf("TabSheetH1", "RFFt", "0.1", 16, 64, "Typical range 0.1 to 100.0"),
    LabelOf("TabSheetH1", "PHASELabel", "Dispersion Mode %", 152, 48, kYellow),
    EditOf("TabSheetH1", "PHASEt", "0.0", 152, 64),
    LabelOf("TabSheetH1", "DVLabel", "Spectromter Window Hz", 288, 48, kLime),
    EditOf("TabSheetH1", "DVt", "0.01", 288, 64),
    {"TabSheetH1", "DensityMatrixSelect", "Select observed magnetisation by Density Matrix ", 16, 144, 255, 23,
     kYellow, "Set to activate Density Matrix Tab elements", 0},

    LabelOf("TabSheetHR", "FALabel", "Random Field at  A", 16, 40, kLime),
    EditOf("TabSheetHR", "FAt", "0.1", 16, 56),
    LabelOf("TabSheetHR", "CORELLabel", "Correlation ( 0 to 1 )", 16, 88, kLime),
    EditOf("TabSheetHR", "CORELt", "1.0", 16, 104),
    LabelOf("TabSheetHR", "ASYMLabel", "Asymmetry", 16, 136, kLime),
    EditOf("TabSheetHR", "ASYMt", "0.0", 16, 152),
    LabelOf("TabSheetHR", "DipoleLabel", " Dipolar Field", 16, 192, kRed),
    EditOf("TabSheetHR", "DIPOLEt", "0.0", 16, 208),
    LabelOf("TabSheetHR", "RTLabel", "Exchange Mean Life s.", 256, 40, kYellow),
    EditOf("TabSheetHR", "RTt", "1000.0", 256, 56, "AB to BA Chemical exchange"),
    LabelOf("TabSheetHR", "QALabel", "Scalar 2 Field at A", 256, 96, kAqua),
    EditOf("TabSheetHR", "QAt", "0.0", 256, 112, "Scalar coupling to rapidly relaxing quadrupolar nucleus"),
    LabelOf("TabSheetHR", "RJQLabel", "Scalar  Coupling Ratio", 256, 144, kAqua),
    EditOf("TabSheetHR", "RJQt", "1.0", 256, 160),

    {"TabSheetDM", "P12ImCheckBox", "P12 Im", 40, 144, 57, 23, kYellow, "", 1},
    {"TabSheetDM", "P34ReCheckBox", "P34 Re", 264, 56, 60, 23, kYellow, "", 0},
    {"TabSheetDM", "P11CheckBox", "P11", 160, 176, 43, 23, kRed, "", 0},
    {"TabSheetDM", "P14ImCheckBox", "P14 Im", 160, 80, 57, 23, kFuchsia, "", 0},
    {"TabSheetDM", "P23ReCheckBox", "P23 Re", 216, 96, 60, 23, kLime, "", 0},
    LabelOf("TabSheetDM", "P44Label", "P44", 160, 48, kRed),
    LabelOf("TabSheetDM", "P13Label", "P13", 264, 186, kYellow),
    LabelOf("TabSheetDM", "P14Label", "P14", 160, 136, kFuchsia),
    {"TabSheetDM", "DMPanel",
     "Set Imaginary parts of P12 + P13 + P24 + P34 for Absorption Mode Spectrum - or Real parts for the Dispersion "
     "Mode",
     0, 216, 670, 41},

    {"General", "PltTitle", "Title for Plot", 24, 32, 121, 21, kSkyBlue},
    {"General", "PltXlabel", "X axis label (Frequency)", 24, 88, 121, 21, kYellow},
    {"General", "PltYlabel", "Y axis label (Intensity)", 24, 144, 121, 21, kYellow},
    {"General", "Label2", "Font size for title", 192, 40},
    {"General", "FONTTITLEt", "14", 160, 32, 25, 21, kSkyBlue},
    {"General", "Label1", "Pen size for plotting", 360, 40},
    {"General", "PENSIZEt", "2", 336, 32, 17, 21, kLime},
    {"General", "Label3", "Font size for axis labels", 192, 96},
    {"General", "FONTAXISt", "10", 160, 88, 25, 21, kYellow},
    {"General", "Label4", "Font size for axis scale", 368, 96},
    {"General", "FONTSCALEt", "6", 336, 88, 25, 21, kAqua},
    {"General", "Label5", "Normalise Intensity", 360, 144},
    {"General", "NormaliseCheckBox", "", 336, 144, 24, 23, kRed, "", 0},
    {"General", "PrintParamsCheckBox", "Print Spectrum Parameters", 32, 200, 149, 23, kNone, "", 0},
    {"General", "SpecDumpCheckBox", "Output Spectrum to csv file", 232, 200, 152, 23, kNone, "To /tmp/NMR.csv", 0},
    {"General", "Label7", "Y axis % offset", 232, 237},
    {"General", "XOFFSETt", "5", 232, 256, 121, 21},
    {"General", "Label6", "X axis % offset", 32, 237},
    {"General", "YOFFSETt", "5", 32, 256, 121, 21},
};

// The three-spin window's controls; several edits sit a few pixels off their labels (QAt at 11
// under a label at 13), and those exact offsets are what the test expects.
const Expected kTrilex[] = {
    LabelOf("TabSheetH0", "FNORMLabel", "Normalisation Factor", 16, 8, kLime),
    EditOf("TabSheetH0", "FNORMt", "1.0", 16, 24, "Set > 1.0 for absolute values on spectrum plot"),
    LabelOf("TabSheetH0", "VALabel", "Chemical Shift A Hz", 16, 72, kYellow),
    EditOf("TabSheetH0", "VAt", "610.0", 16, 88),
    LabelOf("TabSheetH0", "VBLabel", "Chemical Shift B Hz", 184, 72, kYellow),
    EditOf("TabSheetH0", "VBt", "620.0", 184, 88),
    LabelOf("TabSheetH0", "VCLabel", "Chemical Shift C Hz", 376, 72, kYellow),
    EditOf("TabSheetH0", "VCt", "630.0", 376, 88),
    LabelOf("TabSheetH0", "JABLabel", "Scalar Coupling JAB Hz", 24, 136, kYellow),
    EditOf("TabSheetH0", "JABt", "5.0", 24, 152),
    LabelOf("TabSheetH0", "JACLabel", "Scalar Coupling JAC Hz", 184, 136, kYellow),
    EditOf("TabSheetH0", "JACt", "5.0", 184, 152),
    LabelOf("TabSheetH0", "JBCLabel", "Scalar Coupling JBC Hz", 376, 136, kYellow),
    EditOf("TabSheetH0", "JBCt", "5.0", 376, 152),
    LabelOf("TabSheetH0", "FMINLabel", "Frequency Min. Hz", 29, 200, kLime),
    EditOf("TabSheetH0", "FMINt", "600.0", 24, 216),
    LabelOf("TabSheetH0", "FMAXLabel", "Frequency Max. Hz", 184, 200, kLime),
    EditOf("TabSheetH0", "FMAXt", "640.0", 184, 216),
    LabelOf("TabSheetH0", "FINCLabel", "Frequency Increment Hz", 376, 200, kLime),
    EditOf("TabSheetH0", "FINCt", "0.05", 376, 216),
    {"TabSheetH0", "PrintButton", "Print", 29, 296, 75, 25},
    {"TabSheetH0", "Calculate", "Calculate", 192, 296, 75, 25},
    {"TabSheetH0", "PlotButton", "Plot", 344, 296, 75, 25},

    LabelOf("TabSheetH1", "RFFLabel", "Radio Frequency Field nT", 16, 48, kRed),
    EditOf("TabSheetH1", "RFFt", "0.1", 16, 64, "Typical range 0.1 to 100.0"),
    LabelOf("TabSheetH1", "DVLabel", "Spectromter Window Hz", 16, 141, kLime),
    EditOf("TabSheetH1", "DVt", "0.01", 16, 160),
    {"TabSheetH1", "DensityMatrixSelect", "Select observed magnetisation by Density Matrix ", 16, 248, 255, 23,
     kYellow, "Set to activate Density Matrix Tab elements", 0},

    LabelOf("TabSheetHR", "FALabel", "Random Field at  A", 16, 24, kLime),
    EditOf("TabSheetHR", "FAt", "0.5", 16, 40),
    LabelOf("TabSheetHR", "FBLabel", "Random Field at B", 184, 24, kLime),
    EditOf("TabSheetHR", "FBt", "0.5", 184, 40),
    LabelOf("TabSheetHR", "FCLabel", "Random Field at C   ", 392, 24, kLime),
    EditOf("TabSheetHR", "FCt", "0.5", 392, 40),
    LabelOf("TabSheetHR", "CORELLabelAB", "Correlation CAB ( 0 to 1 )", 16, 88, kLime),
    EditOf("TabSheetHR", "CABt", "0.0", 16, 104),
    LabelOf("TabSheetHR", "CORELLabelAC", "Correlation CAC", 192, 88, kLime),
    EditOf("TabSheetHR", "CACt", "0.0", 192, 104),
    LabelOf("TabSheetHR", "CORELLabelBC", "Correlation CBC", 392, 88, kLime),
    EditOf("TabSheetHR", "CBCt", "0.0", 392, 104),
    LabelOf("TabSheetHR", "DipoleLabelA", " Dipolar Correlation at A", 16, 144, kRed),
    EditOf("TabSheetHR", "DAt", "0.05", 16, 160),
    LabelOf("TabSheetHR", "DipoleLabelB", "Dipolar Correlation at B", 193, 144, kRed),
    EditOf("TabSheetHR", "DBt", "0.05", 193, 160),
    LabelOf("TabSheetHR", "DipoleLabelC", "Diploar Corelation at C  ", 392, 144, kRed),
    EditOf("TabSheetHR", "DCt", "0.05", 392, 160),
    LabelOf("TabSheetHR", "DmodLabelAB", "Dipolar field modulation DAB (", 16, 200, kRed),
    EditOf("TabSheetHR", "DABt", "0.01", 16, 216),
    LabelOf("TabSheetHR", "DmodLLabelAC", "Dipolar field modulation DAC", 193, 200, kRed),
    EditOf("TabSheetHR", "DACt", "0.01", 192, 216),
    LabelOf("TabSheetHR", "DmodLabelBC", "Dipolar field modulation DBC", 392, 200, kRed),
    EditOf("TabSheetHR", "DBCt", "0.01", 392, 216),
    LabelOf("TabSheetHR", "QALabel", "Scalar 2 Field at A", 13, 269, kAqua),
    EditOf("TabSheetHR", "QAt", "0.1", 11, 288, "Scalar coupling to rapidly relaxing quadrupolar nucleus"),
    LabelOf("TabSheetHR", "RJQABLabel", "Scalar  Coupling Ratio QAB", 192, 269, kAqua),
    EditOf("TabSheetHR", "RJQABt", "1.0", 193, 288),
    LabelOf("TabSheetHR", "RJQACLabel", "Scalar Coupling Ratio QAC", 392, 269, kAqua),
    EditOf("TabSheetHR", "RJQACt", "1.0", 386, 288),

    {"TabSheetDM", "P88CheckBox", "P88", 232, 3, 43, 23, kRed, "", 0},
    {"TabSheetDM", "P12ImCheckBox", "P12 Im", 40, 249, 57, 23, kYellow, "", 1},
    {"TabSheetDM", "P12ReCheckBox", "P12 Re", 40, 268, 60, 23, kYellow, "", 0},
    {"TabSheetDM", "P58ImCheckBox", "P58Im", 40, 48, 54, 23, kYellow, "", 1},
    {"TabSheetDM", "P25ReCheckBox", "P25Re", 40, 185, 57, 23, kYellow, "", 0},
    {"TabSheetDM", "P23ReCheckBox", "P23 Re", 120, 223, 60, 23, kLime, "", 0},
    {"TabSheetDM", "P67ImCheckBox", "P67Im", 328, 88, 54, 23, kLime, "", 0},
    {"TabSheetDM", "P16ReCheckBox", "P16Re", 288, 242, 57, 23, kFuchsia, "", 0},
    {"TabSheetDM", "P18ImCheckBox", "P18Im", 183, 124, 54, 23, kAqua, "", 0},
    {"TabSheetDM", "PopulationsPanel", "Level Populations", 0, 336, 105, 41, kRed},
    {"TabSheetDM", "ZeroQuantumPanel", "Zero Quantum", 103, 336, 114, 41, kLime},
    {"TabSheetDM", "SingleQuantumPanel", "Single Quantum ", 216, 336, 113, 41, kYellow},
    {"TabSheetDM", "DoubleQuantumPanel", "Double Quantum ", 328, 336, 104, 41, kFuchsia},
    {"TabSheetDM", "TripleQuantumPanel", "Triple Quantum ", 432, 336, 126, 41, kAqua},

    {"General", "PltTitle", "Title for Plot", 24, 32, 152, 21, kSkyBlue},
    {"General", "PltXlabel", "X axis label (Frequency)", 24, 88, 152, 21, kYellow},
    {"General", "PltYlabel", "Y axis label (Intensity)", 24, 144, 152, 21, kYellow},
    {"General", "Label2", "Font size for title", 200, 16},
    {"General", "FONTTITLEt", "14", 200, 32, 40, 21, kSkyBlue},
    {"General", "Label1", "Pen size for plotting", 360, 16},
    {"General", "PENSIZEt", "2", 360, 32, 40, 21, kLime},
    {"General", "Label3", "Font size for axis labels", 192, 96},
    {"General", "FONTAXISt", "10", 192, 112, 41, 21, kYellow},
    {"General", "Label4", "Font size for axis scale", 368, 96},
    {"General", "FONTSCALEt", "6", 368, 112, 41, 21, kAqua},
    {"General", "Label5", "Normalise Intensity", 376, 176},
    {"General", "NormaliseCheckBox", "", 337, 168, 24, 23, kRed, "", 0},
    {"General", "PrintParamsCheckBox", "Print Spectrum Parameters", 337, 207, 149, 23, kNone, "", 0},
    {"General", "SpecDumpCheckBox", "Output Spectrum to csv file", 336, 248, 152, 23, kNone, "To /tmp", 0},
    {"General", "Label6", "Y axis % offset", 24, 241},
    {"General", "Xoffsett", "5", 24, 260, 121, 21},
    {"General", "Label7", "X axis % offset", 24, 188},
    {"General", "Yoffsett", "5", 24, 207, 121, 21},
};

// An edit is tried first, then a label, then any button, so check boxes report their caption; a
// control of any other kind yields "<no text>", which can never match a design text.
QString TextOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return QStringLiteral("<no text>");
}

// The colour the control shows as its own, or kNone.
int ColourOf(QWidget* control) {
  // A platform::CheckBox is checked before the palette, because its colour comes from Colour();
  // when that is empty the box counts as having no colour.
  if (auto* box = dynamic_cast<platform::CheckBox*>(control)) {
    return box->Colour() ? static_cast<int>(box->Colour()->rgb() & 0xFFFFFF) : kNone;
  }
  // An edit counts as coloured only when its Base differs from the application's default Base, so
  // an edit explicitly set to that default colour still reads as kNone.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    const QColor base = edit->palette().color(QPalette::Base);
    return base == QApplication::palette().color(QPalette::Base) ? kNone : static_cast<int>(base.rgb() & 0xFFFFFF);
  }
  // Other widgets show a palette colour only when they fill their background; otherwise whatever
  // the palette holds is not drawn, so it is ignored.
  if (!control->autoFillBackground()) return kNone;
  return static_cast<int>(control->palette().color(control->backgroundRole()).rgb() & 0xFFFFFF);
}

// Builds a fresh window of the given model, then checks every row of the table against the one
// child of that name; SCOPED_TRACE tags each failure with the row's name.
template <class Model>
void ExpectControls(std::span<const Expected> expected) {
  Window<Model> window;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    // findChildren searches the whole form recursively, so the same name anywhere else in the
    // window, not only on the sheet, makes the count differ from one.
    const auto named = window.form.template findChildren<QWidget*>(QString::fromLatin1(e.name));
    ASSERT_EQ(named.size(), 1) << "controls of this name";
    QWidget* control = named.front();
    // parentWidget is the direct parent, so a control nested inside another widget on the sheet
    // fails here even if the sheet holds it.
    EXPECT_EQ(control->parentWidget()->objectName().toStdString(), e.sheet);
    EXPECT_EQ(TextOf(control).toStdString(), e.text);
    // pos() is relative to the direct parent, so the table's left and top are sheet coordinates.
    EXPECT_EQ(control->pos(), QPoint(e.left, e.top));
    if (e.width != 0) {
      EXPECT_EQ(control->size(), QSize(e.width, e.height));
    }
    // On a mismatch the actual colour is printed in hexadecimal so it can be read against the
    // table's constants.
    EXPECT_EQ(ColourOf(control), e.colour) << std::hex << ColourOf(control);
    EXPECT_EQ(control->toolTip().toStdString(), e.hint);
    if (e.checked >= 0) {
      EXPECT_EQ(qobject_cast<QAbstractButton*>(control)->isChecked(), e.checked == 1);
    }
  }
}

// The arrays convert to std::span implicitly, so each table is checked in a single call.
TEST(DuolexWindowLayout, EveryControlAsDesigned) { ExpectControls<Duolex>(kDuolex); }
TEST(TrilexWindowLayout, EveryControlAsDesigned) { ExpectControls<Trilex>(kTrilex); }

// Every key of the model has its edit (the key with "t" appended) on a
// parameter sheet, with the model's default text and its handler bound by
// name to the exit event, and to every keystroke for the edits named; every
// element of the model has its box on the "Density Matrix" sheet and no
// other box is there, the ones named ticked at start.
template <class Program>
void ExpectModelControls(const Strings& followKeystrokes, const Strings& tickedAtStart) {
  // The model comes from the program itself, so every parameter it defines must have an edit;
  // nothing is taken from the layout tables above.
  Window<Program> window;
  const engine::Model& model = Program::Program().model();
  const auto named = [](const Strings& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const engine::Parameter& parameter : model.Parameters()) {
    // Kept off the designed form: the ppm axis and the instrument's Gaussian.
    if (parameter.role == engine::Role::Axis || parameter.key == "GB") continue;
    // An edit's name is its key with "t" appended; for example, DELTA gives DELTAt.
    const std::string name = parameter.key + "t";
    SCOPED_TRACE(name);
    auto* edit = Find<QLineEdit>(window.form, name.c_str());
    ASSERT_NE(edit, nullptr);
    // The edit must sit directly on one of the three parameter sheets, never on the density matrix
    // or plot sheets.
    EXPECT_TRUE(named({"TabSheetH0", "TabSheetH1", "TabSheetHR"}, edit->parentWidget()->objectName().toStdString()));
    EXPECT_EQ(edit->text().toStdString(), parameter.defaultText);
    EXPECT_EQ(edit->size(), QSize(121, 21));
    // kOnExit always names the key's Change handler; kOnChange names the same handler only for
    // edits listed in followKeystrokes, and is empty for the others.
    EXPECT_EQ(edit->property(platform::kOnExit).toString().toStdString(), name + "Change");
    EXPECT_EQ(edit->property(platform::kOnChange).toString().toStdString(),
              named(followKeystrokes, name) ? name + "Change" : "");
  }
  // The elements are taken from a parameter set built from the model's defaults; each element name
  // plus "CheckBox" must exist, while tickedAtStart lists bare element names.
  const std::vector<std::string> elements = model.Elements(engine::ParameterSet(model));
  for (const std::string& element : elements) {
    const std::string name = element + "CheckBox";
    SCOPED_TRACE(name);
    auto* box = Find<platform::CheckBox>(window.form, name.c_str());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget()->objectName(), "TabSheetDM");
    EXPECT_EQ(box->isChecked(), named(tickedAtStart, element));
  }
  // Together with the loop above, this count rules out any extra check box on the density matrix
  // sheet, whether direct or nested.
  EXPECT_EQ(Find(window.form, "TabSheetDM")->template findChildren<QCheckBox*>().size(),
            static_cast<qsizetype>(elements.size()));
  // The buttons carry the name of their click handler as a property; SpecDumpCheckBox is fetched
  // through Button, so it must be a button kind too.
  EXPECT_EQ(window.Button("Calculate")->property(platform::kOnClick), "CalculateClick");
  EXPECT_EQ(window.Button("PlotButton")->property(platform::kOnClick), "PlotButtonClick");
  EXPECT_EQ(window.Button("PrintButton")->property(platform::kOnClick), "PrintButtonClick");
  EXPECT_EQ(window.Button("SpecDumpCheckBox")->property(platform::kOnClick), "SpecDumpCheckBoxClick");
}

// At start the boxes observe the absorption: the imaginary parts of the
// single-quantum elements.
TEST(DuolexWindowLayout, EveryModelControlWithItsEvents) {
  // Only the normalisation and chemical shift edits follow each keystroke; the four single-quantum
  // imaginary parts start ticked.
  ExpectModelControls<Duolex>({"FNORMt", "DELTAt"}, {"P12Im", "P13Im", "P24Im", "P34Im"});
}
TEST(TrilexWindowLayout, EveryModelControlWithItsEvents) {
  // No three-spin edit follows keystrokes, so each is read only when it is left; fifteen imaginary
  // single-quantum elements start ticked.
  ExpectModelControls<Trilex>({}, {"P12Im", "P13Im", "P14Im", "P25Im", "P26Im", "P27Im", "P35Im", "P36Im", "P37Im",
                                   "P45Im", "P46Im", "P47Im", "P58Im", "P68Im", "P78Im"});
}

// client is the central widget's size, not the frame's, and pageControl is the tab widget's
// geometry within the central widget.
struct FormExpected {
  const char* caption;
  QPoint place;
  QSize client;
  QRect pageControl;
};

template <class Model>
void ExpectForm(const FormExpected& e) {
  Window<Model> window;
  QMainWindow& form = window.form;
  // Beyond the name and caption, the form must use an 8-point font and the application's Button
  // colour as its background.
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.windowTitle().toStdString(), e.caption);
  EXPECT_EQ(form.pos(), e.place);
  EXPECT_EQ(form.centralWidget()->size(), e.client);
  EXPECT_EQ(form.font().pointSize(), 8);
  EXPECT_EQ(form.palette().color(form.backgroundRole()), QApplication::palette().color(QPalette::Button));

  auto* pages = Find<QTabWidget>(form, "PageControl1");
  ASSERT_NE(pages, nullptr);
  // The tab widget must be a direct child of the central widget, so its geometry is measured in
  // the coordinates given in FormExpected.
  EXPECT_EQ(pages->parentWidget(), form.centralWidget());
  EXPECT_EQ(pages->geometry(), e.pageControl);
  // The five sheets have fixed object names and tab captions; widget(i) and tabText(i) are checked
  // as pairs, so their order is part of the design.
  const char* sheets[][2] = {{"TabSheetH0", "H0 + Instrumentation"},
                             {"TabSheetH1", "H1"},
                             {"TabSheetHR", "HR"},
                             {"TabSheetDM", "Density Matrix"},
                             {"General", "Print/Plot Options"}};
  ASSERT_EQ(pages->count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pages->widget(i)->objectName(), sheets[i][0]);
    EXPECT_EQ(pages->tabText(i), sheets[i][1]);
  }
  // The first sheet is shown when the window opens.
  EXPECT_EQ(pages->currentIndex(), 0);

  // Resizable; the controls keep their places.
  const QRect calculate = window.Button("Calculate")->geometry();
  // After a resize grows the form by 300 x 200, processEvents lets the layout run; the central
  // widget takes the whole gain while the tab widget and the Calculate button keep their geometry,
  // so nothing stretches with the window.
  form.resize(form.width() + 300, form.height() + 200);
  QApplication::processEvents();
  EXPECT_EQ(form.centralWidget()->size(), e.client + QSize(300, 200));
  EXPECT_EQ(pages->geometry(), e.pageControl);
  EXPECT_EQ(window.Button("Calculate")->geometry(), calculate);
}

TEST(DuolexWindowLayout, FormCaptionPlaceSizeAndTabs) {
  // For the two-spin window the tab widget starts 32 pixels down and is 4 pixels narrower than the
  // client area.
  ExpectForm<Duolex>({"Duolex NMR 2 Spin ", {512, 187}, {684, 370}, {0, 32, 680, 329}});
}
TEST(TrilexWindowLayout, FormCaptionPlaceSizeAndTabs) {
  // The three-spin tab widget starts at the origin and is 41 pixels narrower than its client area.
  ExpectForm<Trilex>({"Trilex NMR 3 Spin ", {305, 181}, {602, 477}, {0, 0, 561, 409}});
}

// File/Exit, Run/Calculate, Plot, Print…, Help/About, Help/Help. Only the
// Run menu's items have shortcuts; each item calls its handler: About and
// Help show their texts, the Run items their commands, Exit closes the main
// window.
template <class Model>
void ExpectMenus(const std::string& about, const std::string& help) {
  // Checks the menu bar's three menus item by item, then triggers the items to see that each
  // reaches its handler.
  Window<Model> window;
  QMenuBar* bar = window.form.menuBar();
  EXPECT_EQ(bar->objectName(), "MainMenu1");
  QStringList titles;
  // Titles keep the ampersand that marks the mnemonic letter, so "&File" is the expected text.
  for (QAction* action : bar->actions()) titles << action->text();
  EXPECT_EQ(titles, QStringList({"&File", "&Run", "&Help"}));  // Alt and the first letter open each

  // Four parallel lists with one entry per action, separators included; a separator has empty
  // text, name, handler and shortcut, so the lists keep the same length.
  const struct {
    const char* menu;
    QStringList items;
    QStringList names;
    QStringList handlers;
    QStringList shortcuts;
  } menus[] = {
      // The designed Exit stays last in File; separators are the empty items.
      {"File1",
       {"Open Parameters…", "Save Parameters As…", "", "Export Spectrum…", "", "Open Measured Spectrum…",
        "Clear Measured Spectrum", "", "Exit"},
       {"OpenParameters1", "SaveParameters1", "", "ExportSpectrum1", "", "OpenMeasured1", "ClearMeasured1", "",
        "Exit1"},
       {"OpenParametersClick", "SaveParametersClick", "", "ExportSpectrumClick", "", "OpenMeasuredClick",
        "ClearMeasuredClick", "", "Exit1Click"},
       {"Ctrl+O", "Ctrl+S", "", "Ctrl+E", "", "Ctrl+M", "", "", ""}},
      {"Run1",
       {"Calculate", "Plot", "Print…", "", "Fit…", "Scan…", "Series…"},
       {"Calculate1", "Plot1", "Print1", "", "Fit1", "Scan1", "Series1"},
       {"CalculateClick", "PlotButtonClick", "PrintButtonClick", "", "FitClick", "ScanClick", "SeriesClick"},
       {"F5, Ctrl+R", "F6, Ctrl+L", "Ctrl+P", "", "Ctrl+F", "Ctrl+K", ""}},
      // The designed About and Help, then the guide.
      {"Help1",
       {"About", "Help", "User Guide"},
       {"About1", "Help2", "UserGuide1"},
       {"About1Click", "Help2Click", "UserGuideClick"},
       {"", "", "F1"}},
  };
  for (const auto& m : menus) {
    auto* menu = Find<QMenu>(window.form, m.menu);
    ASSERT_NE(menu, nullptr);
    QStringList items, names, handlers, shortcuts;
    for (QAction* action : menu->actions()) {
      items << action->text();
      names << action->objectName();
      // An action without a handler property gives an empty string, which is what the separators
      // expect.
      handlers << action->property(platform::kOnClick).toString();
      QStringList keys;
      // Shortcuts are printed in PortableText and joined in the action's own order, so "F5,
      // Ctrl+R" means F5 is the first shortcut.
      for (const QKeySequence& key : action->shortcuts()) keys << key.toString(QKeySequence::PortableText);
      shortcuts << keys.join(", ");
    }
    EXPECT_EQ(items, m.items);
    EXPECT_EQ(names, m.names);
    EXPECT_EQ(handlers, m.handlers);
    EXPECT_EQ(shortcuts, m.shortcuts);
  }

  // About and Help each add one message, in that order, holding the exact texts passed in.
  window.form.template findChild<QAction*>("About1")->trigger();
  window.form.template findChild<QAction*>("Help2")->trigger();
  EXPECT_EQ(window.dialogs.messages, std::vector<std::string>({about, help}));
  // Before any Calculate, Plot and Print each show one message, which takes the count from 2 to 4.
  window.form.template findChild<QAction*>("Plot1")->trigger();
  window.form.template findChild<QAction*>("Print1")->trigger();
  EXPECT_EQ(window.dialogs.messages.size(), 4u);  // "Do CALCULATE first" twice
  // Calculate adds its finish message, making 5; after it, Plot shows the second window and Print
  // produces one page, neither adding a message.
  window.form.template findChild<QAction*>("Calculate1")->trigger();
  window.form.template findChild<QAction*>("Plot1")->trigger();
  window.form.template findChild<QAction*>("Print1")->trigger();
  EXPECT_EQ(window.dialogs.messages.size(), 5u);
  EXPECT_TRUE(window.form2->isVisible());
  EXPECT_EQ(window.printing.pages.size(), 1u);
  EXPECT_TRUE(window.dialogs.errors.empty());

  // With the designed parameters unchanged, Exit closes the window without asking a question.
  window.form.template findChild<QAction*>("Exit1")->trigger();
  EXPECT_FALSE(window.form.isVisible());
}

// A closing line shared by both About texts, appended after the last CR LF.
const std::string kCredit = "Developed by the Duolex and Trilex team, an independent open-source project, 2026";
// A reference line that both Help texts end with, followed by CR LF.
const std::string kFourier =
    "Fourier analysis methods: J. W. Cooley and J. W. Tukey, Math. Comput. 19, 297-301 (1965)";

// The two-spin About and Help texts, each opening with CR LF.
TEST(DuolexWindowMenus, ExitAboutHelp) {
  ExpectMenus<Duolex>(
      "\r\nDuolex for Windows version 1.7\r\n\r\nMade by the Duolex and Trilex developers\r\n\r\n"
      "Dedicated to Felix Bloch on the 80th anniversary of the first nuclear induction experiment, Stanford, January "
      "1946\r\n" +
          kCredit,
      "\r\nRef. I. Solomon, Relaxation processes in a system of two spins, Phys. Rev. 99, 559-565 (1955)\r\n\r\n" +
          kFourier + "\r\n");
}

// The three-spin texts share the credit and reference lines with the two-spin ones.
TEST(TrilexWindowMenus, ExitAboutHelp) {
  ExpectMenus<Trilex>(
      "\r\nTrilex for Windows version 1.5\r\n\r\nMade by the Duolex and Trilex developers\r\n\r\nDecember 2026\r\n" +
          kCredit,
      "\r\nRef. A. G. Redfield, On the theory of relaxation processes, IBM J. Res. Dev. 1, 19-31 (1957)\r\n\r\n" +
          kFourier + "\r\n");
}

// Tab walks every sheet row by row from the top, each row from the left,
// and from the last control back to the tab bar.
template <class Model>
void ExpectTabOrder(const std::vector<std::pair<const char*, Strings>>& sheets) {
  // The sheet list must match the tab widget's pages one for one, by count and by name, before any
  // walk is checked.
  Window<Model> window;
  auto* pages = Find<QTabWidget>(window.form, "PageControl1");
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(static_cast<int>(sheets.size()), pages->count());
  for (int i = 0; i < pages->count(); ++i) {
    SCOPED_TRACE(sheets[i].first);
    ASSERT_EQ(pages->widget(i)->objectName(), sheets[i].first);
    // TabWalk gives the control names visited on page i, in order.
    const Strings visited = gui_testing::TabWalk(window.form, i);
    // A non-empty list must match exactly; an empty list marks the density matrix sheet, which is
    // checked by a rule instead.
    if (!sheets[i].second.empty()) {
      EXPECT_EQ(visited, sheets[i].second);
      continue;
    }
    // The "Density Matrix" sheets: every box once, in reading order.
    const auto boxes = pages->widget(i)->template findChildren<QCheckBox*>();
    // Each box must be visited, one visit per box by count.
    EXPECT_EQ(visited.size(), static_cast<std::size_t>(boxes.size()));
    for (std::size_t k = 1; k < visited.size(); ++k) {
      const QWidget* before = Find(window.form, visited[k - 1].c_str());
      const QWidget* after = Find(window.form, visited[k].c_str());
      // Consecutive stops must increase strictly by (y, x): a lower row comes first, and within a
      // row the smaller x comes first. Equal positions fail, which also rules out a box visited
      // twice.
      EXPECT_LT(std::pair(before->y(), before->x()), std::pair(after->y(), after->x())) << visited[k];
    }
  }
  // Walking past an edit fires its exit handler, so an error here would mean an unchanged designed
  // text was refused.
  EXPECT_TRUE(window.dialogs.errors.empty());  // the edits passed over were left unchanged
}

// The order is by top then left: on HR, CORELt at y 104 comes before QAt at 112, and on General,
// YOFFSETt (x 32) comes before XOFFSETt (x 232) at y 256.
TEST(DuolexWindowLayout, TabGoesRowByRowOnEverySheet) {
  ExpectTabOrder<Duolex>({
      {"TabSheetH0",
       {"FNORMt", "WOt", "AJBt", "DELTAt", "FMINt", "FMAXt", "FINCt", "PrintButton", "Calculate", "PlotButton"}},
      {"TabSheetH1", {"RFFt", "PHASEt", "DVt", "DensityMatrixSelect"}},
      {"TabSheetHR", {"FAt", "RTt", "CORELt", "QAt", "ASYMt", "RJQt", "DIPOLEt"}},
      {"TabSheetDM", {}},
      {"General",
       {"PltTitle", "FONTTITLEt", "PENSIZEt", "PltXlabel", "FONTAXISt", "FONTSCALEt", "PltYlabel", "NormaliseCheckBox",
        "PrintParamsCheckBox", "SpecDumpCheckBox", "YOFFSETt", "XOFFSETt"}},
  });
}

// On General, Yoffsett at (24, 207) precedes PrintParamsCheckBox at (337, 207) because both share
// a row and 24 is the smaller x.
TEST(TrilexWindowLayout, TabGoesRowByRowOnEverySheet) {
  ExpectTabOrder<Trilex>({
      {"TabSheetH0",
       {"FNORMt", "VAt", "VBt", "VCt", "JABt", "JACt", "JBCt", "FMINt", "FMAXt", "FINCt", "PrintButton", "Calculate",
        "PlotButton"}},
      {"TabSheetH1", {"RFFt", "DVt", "DensityMatrixSelect"}},
      {"TabSheetHR",
       {"FAt", "FBt", "FCt", "CABt", "CACt", "CBCt", "DAt", "DBt", "DCt", "DABt", "DACt", "DBCt", "QAt", "RJQABt",
        "RJQACt"}},
      {"TabSheetDM", {}},
      {"General",
       {"PltTitle", "FONTTITLEt", "PENSIZEt", "PltXlabel", "FONTAXISt", "FONTSCALEt", "PltYlabel", "NormaliseCheckBox",
        "Yoffsett", "PrintParamsCheckBox", "SpecDumpCheckBox", "Xoffsett"}},
  });
}

}  // namespace

namespace {

// The dipolar modulation captions of the three-spin HR sheet are shown
// whole: drawn in the label, the text leaves its last column of pixels
// blank, where a cut-off glyph would reach the edge.
TEST(TrilexWindowLayout, ModulationCaptionsAreShownWhole) {
  // Each of the three modulation labels is drawn and its image scanned for the rightmost column
  // that holds ink.
  Window<Trilex> window;
  for (const char* name : {"DmodLabelAB", "DmodLLabelAC", "DmodLabelBC"}) {
    auto* label = Find<QLabel>(window.form, name);
    // A width of at least 140 pixels leaves room for the caption at the window's 8-point font.
    EXPECT_GE(label->width(), 140) << name;
    const QImage image = label->grab().toImage();
    // The bottom-right pixel is taken as the background; any pixel of a different colour counts as
    // ink.
    const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
    int inkRight = -1;
    // Every pixel is visited, so inkRight ends as the largest x holding ink, or -1 if the label is
    // blank.
    for (int x = 0; x < image.width(); ++x) {
      for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y) != background) inkRight = x;
      }
    }
    // Ink past the middle shows the caption was actually drawn, not left empty.
    EXPECT_GT(inkRight, image.width() / 2) << name;  // the caption is drawn
    // The last two columns must be blank; for example, at width 140 the ink must end at column 137
    // or earlier.
    EXPECT_LT(inkRight, image.width() - 2) << name << ": " << label->text().toStdString();
  }
}

}  // namespace
