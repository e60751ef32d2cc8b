// Modal windows: shown, and the caller waits until the user closes them.
// Everything the programs show modally, apart from the message boxes, goes
// through the current ModalWindows, so that tests can look at the window
// instead of blocking in its event loop.
#pragma once

#include "platform/override.h"

class QDialog;

namespace platform {

class ModalWindows {
 public:
  virtual ~ModalWindows() = default;
  // Shows the window in the state it has been given (maximised, say) and
  // returns when it has been closed.
  virtual void ShowModal(QDialog& window) = 0;
};

// The ModalWindows in force: the window's own modal loop unless a
// ModalWindowsOverride is alive.
ModalWindows& CurrentModalWindows();

using ModalWindowsOverride = Override<ModalWindows>;

}  // namespace platform
