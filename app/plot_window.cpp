#include "app/plot_window.h"

#include <QMetaObject>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <exception>
#include <string>

#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/painter_canvas.h"

namespace app {

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("NMR PLot"));
  // The paint covers the whole client area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TForm2::ShowModal() {
  failureReported_ = false;
  // Maximising is the window manager's business; without one the window
  // still covers the screen.
  if (const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
    setGeometry(screen->availableGeometry());
  }
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  platform::CurrentModalWindows().ShowModal(*this);
}

void TForm2::paintEvent(QPaintEvent*) { FormCreate(); }

void TForm2::FormCreate() {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!drawing_) return;
  platform::PainterCanvas canvas(painter, width(), height(), Qt::black);
  std::string failure;
  try {
    drawing_(canvas);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // A table that cannot be scaled is reported once, after the paint: a modal
  // box inside a paint would paint the window again underneath it.
  if (!failure.empty() && !failureReported_) {
    failureReported_ = true;
    QMetaObject::invokeMethod(
        this, [failure] { platform::CurrentDialogs().ShowError(failure); }, Qt::QueuedConnection);
  }
}

}  // namespace app
