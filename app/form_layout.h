// What differs between the two main windows, as data: the places and colours
// of the parameter controls, the other controls of each tab, the window's
// caption and size, and the About and Help texts. The parameter captions,
// default texts and hints and the observation check boxes come from the
// model's own tables.
#pragma once

#include <span>
#include <string_view>

#include "engine/observation.h"
#include "engine/program.h"
#include "platform/controls.h"

namespace app {

using engine::Colour;
using platform::Bounds;
using platform::OptionalColour;

// The tabs of the main window, in their order.
enum class Tab { H0, H1, HR, DM, General };

inline constexpr int kParameterEditWidth = 121;
inline constexpr int kParameterEditHeight = 21;

// A parameter's label stands directly above its edit.
struct ParameterPlace {
  std::string_view key;  // "VA"
  Colour colour;         // of the label
  int labelLeft, labelTop;
  int editLeft, editTop;
  std::string_view labelName = {};  // "" for the key with Label appended
  // The label is at least this wide, and never narrower than its caption
  // (0: as wide as its caption). A caption whose last glyph reaches to the
  // end of its advance (a bracket, a capital) needs the room: drawn in the
  // narrowed face, it can spill a pixel past the width measured for it and
  // be cut off.
  int labelWidth = 0;
};

enum class Kind {
  Label,
  Edit,
  NumberEdit,  // a numeric plot-option edit; its text is the designed default of the plot settings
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

// The label that names a numeric plot-option edit; messages about the edit
// name it by that label's caption.
struct EditLabel {
  std::string_view edit;   // "PENSIZEt"
  std::string_view label;  // "Label1"
};

struct FormLayout {
  std::string_view program;           // "duolex", "trilex": names its files and settings
  std::string_view applicationTitle;  // "" keeps the platform's default (the executable's name)
  std::string_view caption;
  Bounds form;  // left and top of the window; width and height of its client area below the menu bar
  Bounds pageControl;
  std::span<const ParameterPlace> parameters;
  std::span<const ControlPlace> controls;
  std::span<const EditLabel> plotNumberLabels;  // one for every numeric plot-option edit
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
          engine::kDensityMatrixSelect,
          "Select observed magnetisation by Density Matrix ",
          Colour::Yellow,
          {16, top, 255, 23},
          "Set to activate Density Matrix Tab elements"};
}

}  // namespace app
