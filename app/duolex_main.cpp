// duolex: continuous-wave NMR spectra of two coupled spins, A and B.
#include "app/layouts.h"
#include "app/start.h"
#include "models/two_spin.h"

int main(int argc, char** argv) { return app::Start<duolex::TwoSpinModel>(argc, argv, duolex::WindowLayout()); }
