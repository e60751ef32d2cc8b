// Modal message boxes with one OK button, and the error box that reports an
// error that ended a handler. Everything the windows show in a box goes
// through the current Dialogs, so that tests can record the texts instead of
// blocking on a modal box.
#pragma once

#include "platform/override.h"

#include <string>

#include "engine/run_io.h"

namespace platform {

class Dialogs : public engine::MessageSink {
 public:
  // A result or a refusal: modal, one OK button. Lines are separated by CR LF.
  void ShowMessage(const std::string& text) override = 0;
  // The default error box: the message of an error that ended a handler.
  virtual void ShowError(const std::string& text) = 0;
};

// The real boxes (QMessageBox), titled with the application name.
class MessageBoxDialogs final : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
};

// The Dialogs in force: the real boxes unless a DialogsOverride is alive.
Dialogs& CurrentDialogs();

// Puts other Dialogs in force for its lifetime (tests record the texts).
using DialogsOverride = Override<Dialogs>;

}  // namespace platform
