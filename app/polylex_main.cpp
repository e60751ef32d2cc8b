// polylex: continuous-wave NMR spectra of two to five coupled spins.
#include <QApplication>

#include "app/plot_window.h"
#include "app/polylex_window.h"
#include "formats/atomic_file.h"

int main(int argc, char** argv) {
  formats::TreatFileSizeLimitAsWriteError();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Polylex"));
  app::PolylexWindow form1;
  form1.show();
  auto* form2 = new app::TForm2(&form1);
  form1.SetPlotWindow(form2);
  return QApplication::exec();
}
