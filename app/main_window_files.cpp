// The main window's parameter files, in and out.
#include <algorithm>
#include <string>

#include "app/main_window.h"
#include "app/window_files.h"
#include "engine/errors.h"
#include "formats/formats.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

namespace app {

// The file's values go into the edits, boxes and plot options as if typed;
// the next Calculate reads them all. A file with any fault is refused whole.
void FormShell::OpenParametersClick() {
  // An empty result, such as a cancelled dialog, leaves the window unchanged.
  const auto file = OpenParameterFile(this, platform::ToQString(ProgramKey()));
  if (!file) return;
  // The whole file is parsed before any control is touched, so a throw here changes nothing.
  const formats::ParameterSet set = formats::ParseParameterFile(file->content, file->name, Schema());

  // EditOfKey throws for a key that has neither a parameter edit nor a plot number edit.
  for (const auto& [key, text] : set.values) SetEditText(EditOfKey(key), text);
  // Indices 0 to 2 of the text options are title, x label and y label; ParametersNow relies on the
  // same order.
  const std::pair<const std::optional<std::string>&, const display::PlotTextOption&> texts[] = {
      {set.title, display::PlotTextOptions()[0]},
      {set.xLabel, display::PlotTextOptions()[1]},
      {set.yLabel, display::PlotTextOptions()[2]},
  };
  for (const auto& [text, option] : texts) {
    // A text missing from the file leaves its edit as it is.
    if (text) SetEditText(option.edit, *text);
  }
  if (set.observe) {
    const engine::BoxObservation observe = engine::ToBoxObservation(*set.observe);
    checkBoxes_.at(std::string(engine::kDensityMatrixSelect))->setChecked(observe.densityMatrix);
    // The observation's boxes are set only when the density matrix is chosen; otherwise their
    // ticks are kept. A box is named after its observation plus "CheckBox", and at() throws if
    // none exists.
    if (observe.densityMatrix) {
      for (const std::string& name : Schema().observationNames) {
        const bool ticked = std::find(observe.boxes.begin(), observe.boxes.end(), name) != observe.boxes.end();
        checkBoxes_.at(name + "CheckBox")->setChecked(ticked);
      }
    }
  }
  SetIntakePending();
  ParametersSavedOrOpened();
}

formats::ParameterSet FormShell::ParametersNow() const {
  const formats::ParameterSchema schema = Schema();
  formats::ParameterSet set;
  // Values go out float keys first, then int keys, each in the schema's order.
  for (const auto& keys : {schema.floatKeys, schema.intKeys}) {
    for (const std::string& key : keys) set.values.emplace_back(key, EditText(EditOfKey(key)));
  }
  set.title = EditText(display::PlotTextOptions()[0].edit);
  set.xLabel = EditText(display::PlotTextOptions()[1].edit);
  set.yLabel = EditText(display::PlotTextOptions()[2].edit);
  engine::BoxObservation observation{IsChecked(engine::kDensityMatrixSelect), {}};
  // Names are listed only with the density matrix chosen, in schema order.
  if (observation.densityMatrix) {
    for (const std::string& name : schema.observationNames) {
      if (IsChecked(name + "CheckBox")) observation.boxes.push_back(name);
    }
  }
  set.observe = engine::ToObservation(observation);
  return set;
}

}  // namespace app
