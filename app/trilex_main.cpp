// trilex: continuous-wave NMR spectra of three coupled spins, A, B and C.
#include "app/layouts.h"
#include "app/start.h"
#include "programs/program.h"

int main(int argc, char** argv) { return app::Start(argc, argv, programs::Trilex(), trilex::WindowLayout()); }
