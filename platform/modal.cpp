/*
 * Runs a modal window in its own event loop through exec, unless a live ModalWindowsOverride takes
 * its place.
 */
#include "platform/modal.h"

#include <QDialog>

namespace platform {
namespace {

class DialogLoop final : public ModalWindows {
 public:
  void ShowModal(QDialog& window) override { window.exec(); }
};

DialogLoop dialogLoop;

}  // namespace

ModalWindows& CurrentModalWindows() {
  ModalWindows* overriding = ModalWindowsOverride::Active();
  return overriding != nullptr ? *overriding : dialogLoop;
}

}  // namespace platform
