// The plug-in "cwnmr-polylex.so": polylex, whose solvers need LAPACK and
// OpenBLAS, which a run of the other programs must not load. Its one entry
// hands cwnmr the program; cwnmr does everything else as for the others.
#include "programs/program.h"
#include "tools/plugins.h"

extern "C" const programs::Program* cwnmr_program() { return &programs::Polylex(); }
