// trilex: continuous-wave NMR spectra of three coupled spins, A, B and C.
#include "app/layouts.h"
#include "app/start.h"
#include "models/three_spin.h"

int main(int argc, char** argv) { return app::Start<trilex::ThreeSpinModel>(argc, argv, trilex::WindowLayout()); }
