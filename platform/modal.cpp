#include "platform/modal.h"

#include <QDialog>

namespace platform {
namespace {

class DialogLoop final : public ModalWindows {
 public:
  void ShowModal(QDialog& window) override { window.exec(); }
};

DialogLoop dialogLoop;
ModalWindows* current = &dialogLoop;

}  // namespace

ModalWindows& CurrentModalWindows() { return *current; }

ModalWindowsOverride::ModalWindowsOverride(ModalWindows& windows) : previous_(current) { current = &windows; }

ModalWindowsOverride::~ModalWindowsOverride() { current = previous_; }

}  // namespace platform
