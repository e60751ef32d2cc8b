// Start-up of a program: the application object with the process-wide
// settings a window program needs, the main window, shown, the plot window,
// created hidden, and the event loop until the main window closes. No
// argument, file or setting is read.
#pragma once

#include <QApplication>
#include <clocale>

#include "app/form_layout.h"
#include "app/plot_window.h"
#include "app/run_window.h"
#include "fitting/fit.h"
#include "formats/atomic_file.h"
#include "platform/controls.h"

namespace app {

// The application object of a window program, with what belongs to the
// process as a whole and is therefore set here, where the program starts,
// rather than in a library behind its caller's back:
//  - making the object sets the C library's locale from the user's regional
//    settings; numbers are written and read with the decimal point whatever
//    those say (the run log and the files are comma-separated, Ceres Solver
//    formats its messages with the C library), so LC_NUMERIC goes back to
//    "C" at once; and the program speaks English throughout, so the system's
//    reasons in its messages ("No space left on device") do too (LC_MESSAGES);
//  - a file that reaches the file size limit is a write error, reported as
//    any other, not a signal that ends the program without a word;
//  - Ceres Solver's own diagnoses stay off standard error (a fit reports its
//    failures in the window).
class ProgramApplication : public QApplication {
 public:
  ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_MESSAGES, "C");
    formats::TreatFileSizeLimitAsWriteError();
  }

 private:
  fitting::QuietSolverLog quietSolver_;
};

// Shows the main window, makes its plot window (hidden until Plot) and runs
// the event loop until the main window closes.
inline int ShowAndRun(RunWindow& form1) {
  form1.show();
  auto* form2 = new TForm2(&form1);
  form1.SetPlotWindow(form2);
  return QApplication::exec();
}

// Names the application as the layout says (the three-spin and N-spin
// programs do; the two-spin program keeps its executable's name).
inline void NameApplication(const FormLayout& layout) {
  if (!layout.applicationTitle.empty()) {
    QApplication::setApplicationName(platform::ToQString(layout.applicationTitle));
  }
}

// A program on the main window of its layout.
inline int Start(int argc, char** argv, const programs::Program& program, const FormLayout& layout) {
  ProgramApplication application(argc, argv);
  NameApplication(layout);
  TForm1 form1(program, layout);
  return ShowAndRun(form1);
}

}  // namespace app
