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

QRect RestoredPlotGeometry(const QRect& available) {
  const QSize size = available.size() * 4 / 5;
  QRect restored(QPoint(0, 0), size);
  restored.moveCenter(available.center());
  return restored;
}

void TForm2::ShowModal() {
  failureReported_ = false;
  // The window opens maximised. The geometry it has before that is the one it
  // returns to when the user restores it: well inside the screen's free area,
  // so that its frame and title bar stay on the screen and it can be moved
  // and maximised again. (The whole free area would put the title bar above
  // the top of the screen.) Without a window manager nothing maximises or
  // decorates a window, and the main window has no frame: there the plot
  // covers the free area itself.
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  if (const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
    const QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const bool managed = main == nullptr || main->frameGeometry() != main->geometry();
    const QRect available = screen->availableGeometry();
    setGeometry(managed ? RestoredPlotGeometry(available) : available);
  }
  setWindowState(windowState() | Qt::WindowMaximized);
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
