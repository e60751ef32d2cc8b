// polylex: continuous-wave NMR spectra of two to five coupled spins.
#include "app/layouts.h"
#include "app/polylex_window.h"
#include "app/start.h"
#include "models/polylex/solver.h"

int main(int argc, char** argv) {
  app::ProgramApplication application(argc, argv);
  polylex::UseSingleThreadedBlas();  // the sweep spreads its points over the cores itself
  app::NameApplication(polylex::WindowLayout());
  app::PolylexWindow form1;
  return app::ShowAndRun(form1);
}
