#include "engine/solver_kernel.h"

namespace engine::kernel {

// One build runs on any x86-64: the dynamic loader picks the widest clone
// the processor supports.
#define NMR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))

NMR_CLONES double Eliminate17(const double* source, double* work) { return CopyAndEliminate<17>(source, work); }
NMR_CLONES double Eliminate45(const double* source, double* work) { return CopyAndEliminate<45>(source, work); }
NMR_CLONES double Eliminate65(const double* source, double* work) { return CopyAndEliminate<65>(source, work); }

}  // namespace engine::kernel
