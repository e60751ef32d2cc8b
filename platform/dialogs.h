// Modal message boxes with one OK button, the error box that reports an
// error that ended a handler, and the question whether to save. Everything the windows show in a box goes
// through the current Dialogs, so that tests can record the texts instead of
// blocking on a modal box.
#pragma once

#include "platform/override.h"

#include <string>

namespace platform {

// The answer to a question whether to save what would otherwise be lost.
enum class SaveChoice { Save, Discard, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A result or a refusal: modal, one OK button. Lines are separated by CR LF.
  virtual void ShowMessage(const std::string& text) = 0;
  // The default error box: the message of an error that ended a handler.
  virtual void ShowError(const std::string& text) = 0;
  // A question with the buttons Save, Discard and Cancel (Escape, closing
  // the box); Save is the default button.
  virtual SaveChoice AskToSave(const std::string& question) = 0;
};

// The real boxes (QMessageBox), titled with the application name.
class MessageBoxDialogs final : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  SaveChoice AskToSave(const std::string& question) override;
};

// The Dialogs in force: the real boxes unless a DialogsOverride is alive.
Dialogs& CurrentDialogs();

// Puts other Dialogs in force for its lifetime (tests record the texts).
using DialogsOverride = Override<Dialogs>;

}  // namespace platform
