// What differs between the main windows, as data: the captions, places,
// colours and hints of the parameter edits, the boxes of the "Density
// Matrix" tab, the other controls of each tab, the edits of the plot
// options, the window's caption and size, and the About and Help texts. The
// model below knows its keys, units and element names only; which control
// shows which key is said here, and nowhere else.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/plot_settings.h"
#include "formats/parameter_file.h"
#include "platform/controls.h"

namespace app {

using platform::Bounds;
using platform::Colour;
using platform::OptionalColour;

// The tabs of the main window, in their order; a window without boxes has
// no "Density Matrix" tab, and one that places nothing on "Exchange" none
// of it.
enum class Tab { H0, H1, HR, DM, General, Exchange };

inline constexpr int kParameterEditWidth = 121;
inline constexpr int kParameterEditHeight = 21;

// The edit of a parameter key: its key with "t" appended ("VA" -> "VAt").
std::string EditOfKey(std::string_view key);

// A parameter's edit under its label, which stands directly above it.
struct ParameterPlace {
  std::string_view key;      // "VA"
  Tab tab;
  std::string_view caption;  // of the label; messages name the edit by it, without blanks at its ends
  Colour colour;             // of the label
  int labelLeft, labelTop;
  int editLeft, editTop;
  std::string_view hint = {};
  // The edit's handler follows every keystroke as well as its exit.
  bool onChange = false;
  std::string_view labelName = {};  // "" for the key with Label appended
  // The label is at least this wide, and never narrower than its caption
  // (0: as wide as its caption). A caption whose last glyph reaches to the
  // end of its advance (a bracket, a capital) needs the room: drawn in the
  // narrowed face, it can spill a pixel past the width measured for it and
  // be cut off.
  int labelWidth = 0;
};

// A box of the "Density Matrix" tab: ticked, the run observes its element.
struct BoxPlace {
  std::string_view element;  // "P12Im"; the box is named element + "CheckBox"
  std::string_view caption;  // "P12 Im"
  Colour colour;
  Bounds bounds;
  bool tickedAtStart = false;
};

// The box that switches the observation to the boxes of the "Density
// Matrix" tab, and the box that writes each run's spectrum and log to /tmp.
inline constexpr std::string_view kDensityMatrixSelect = "DensityMatrixSelect";
inline constexpr std::string_view kSpecDumpCheckBox = "SpecDumpCheckBox";
// The check boxes of the "Print/Plot Options" tab that Plot and Print read.
inline constexpr std::string_view kNormaliseCheckBox = "NormaliseCheckBox";
inline constexpr std::string_view kPrintParamsCheckBox = "PrintParamsCheckBox";

enum class Kind {
  Label,
  Edit,
  NumberEdit,  // a numeric plot-option edit; its text is the designed default of its plot setting
  CheckBox,
  Panel,
  Button,
};

struct ControlPlace {
  Tab tab;
  Kind kind;
  std::string_view name;
  std::string_view text;  // caption, or the initial text of an edit
  OptionalColour colour;
  Bounds bounds;
  std::string_view hint = {};
  bool checked = false;
};

// A numeric plot-option edit: the plot setting it holds, the label that
// names it in messages, and its update handler.
struct PlotNumberEdit {
  std::string_view key;      // "PENSIZE": the plot setting, as files and cwnmr name it
  std::string_view edit;     // "PENSIZEt"
  std::string_view label;    // "Label1"
  std::string_view handler = {};  // "PenSizetChange"; "" for none: the first Calculate alone reads the edit
  bool onExit = false;       // the handler is bound to the exit event as well as to every change
};

// A plot-text edit: its handler copies the whole text, the empty text
// included, into the plot settings on every change. The same three in
// every window.
struct PlotTextEdit {
  std::string_view edit;     // "PltTitle"
  std::string_view handler;  // "PltTitleChange"
  std::string engine::PlotSettings::*setting;
  std::optional<std::string> formats::ParameterSet::*file;  // TITLE, XLABEL, YLABEL
};
std::span<const PlotTextEdit> PlotTextEdits();

struct FormLayout {
  std::string_view applicationTitle;  // "" keeps the platform's default (the executable's name)
  std::string_view caption;
  Bounds form;  // left and top of the window; width and height of its client area below the menu bar
  Bounds pageControl;
  std::span<const ParameterPlace> parameters;
  // The order in which the first Calculate reads the parameter edits: the
  // designed one; empty for the order of the model's keys.
  std::span<const std::string_view> readOrder;
  std::span<const BoxPlace> boxes;  // none: the window has no "Density Matrix" tab
  std::span<const ControlPlace> controls;
  std::span<const PlotNumberEdit> plotNumbers;  // in the order the first Calculate reads them
  std::string_view aboutText;
  std::string_view helpText;
  bool reloadPrintersBeforePrinting = false;  // Print has the printer list read anew after the dialog
};

// Control names that carry handlers of their own.
inline constexpr std::string_view kCalculate = "Calculate";
inline constexpr std::string_view kPlotButton = "PlotButton";
inline constexpr std::string_view kPrintButton = "PrintButton";

// The check box that switches the observation to the "Density Matrix" tab;
// the same in both programs apart from its height on the tab.
constexpr ControlPlace DensityMatrixSelectAt(int top) {
  return {Tab::H1,
          Kind::CheckBox,
          kDensityMatrixSelect,
          "Select observed magnetisation by Density Matrix ",
          Colour::Yellow,
          {16, top, 255, 23},
          "Set to activate Density Matrix Tab elements"};
}

}  // namespace app
