// Start-up of a program: the application object (the three-spin program sets
// its title), the main window, shown, the plot window, created hidden, and the
// event loop until the main window closes. No argument, file or setting is
// read.
#pragma once

#include <QApplication>

#include "app/form_layout.h"
#include "app/main_window.h"
#include "app/plot_window.h"
#include "formats/atomic_file.h"
#include "platform/controls.h"

namespace app {

template <class Model>
int Start(int argc, char** argv, const FormLayout& layout) {
  formats::TreatFileSizeLimitAsWriteError();
  QApplication application(argc, argv);
  if (!layout.applicationTitle.empty()) {
    QApplication::setApplicationName(platform::ToQString(layout.applicationTitle));
  }
  TForm1<Model> form1(layout);
  form1.show();
  auto* form2 = new TForm2(&form1);
  form1.SetPlotWindow(form2);
  return QApplication::exec();
}

}  // namespace app
