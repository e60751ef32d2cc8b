// duolex: continuous-wave NMR spectra of two coupled spins, A and B.
#include "app/layouts.h"
#include "app/start.h"
#include "programs/program.h"

int main(int argc, char** argv) { return app::Start(argc, argv, programs::Duolex(), duolex::WindowLayout()); }
