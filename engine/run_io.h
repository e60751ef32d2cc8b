// What a run reads from its front end and how it reports. The window and
// cwnmr implement these, so both drive exactly the same run.
#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class Colour { Lime, Yellow, Red, Aqua, Fuchsia, SkyBlue };

// The controls of the main window as a run sees them.
class RunInputs {
 public:
  virtual ~RunInputs() = default;
  // Current text of the edit with this control name ("VAt").
  virtual std::string EditText(std::string_view edit) const = 0;
  // Checked state of the check box with this control name ("P12ImCheckBox").
  virtual bool IsChecked(std::string_view checkBox) const = 0;
};

// Modal message boxes with one OK button.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace engine
