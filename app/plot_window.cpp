#include "app/plot_window.h"

namespace app {

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("NMR PLot"));
  setWindowModality(Qt::ApplicationModal);
}

}  // namespace app
