/*
 * Compiles the elimination kernel for orders 17, 45 and 65 once per instruction set, each clone
 * using blocks of its register width, and sends every call through a table indexed by the set in
 * use. That set starts as the widest the processor supports, detected once, and UseInstructionSet
 * may lower it but never raise it past what is supported. The enum's order (Baseline, Avx2,
 * Avx512) is both the table index and the order the clamp compares.
 */
#include "engine/solver_kernel.h"

namespace engine::kernel {
namespace {

using Kernel = double (*)(const double*, double*);

// The same source compiled three times, each with blocks of its registers'
// width; the instruction set changes only how many columns one operation
// updates, never an operation or its order (no fused multiply-add:
// -ffp-contract=off).
#define NMR_KERNELS(N)                                                                                    \
  double Eliminate##N##Baseline(const double* s, double* w) { return CopyAndEliminate<N, 2>(s, w); }    \
  __attribute__((target("avx2"))) double Eliminate##N##Avx2(const double* s, double* w) {                 \
    return CopyAndEliminate<N, 4>(s, w);                                                                  \
  }                                                                                                       \
  __attribute__((target("avx512f"))) double Eliminate##N##Avx512(const double* s, double* w) {            \
    return CopyAndEliminate<N, 8>(s, w);                                                                  \
  }                                                                                                       \
  constexpr Kernel kEliminate##N[3] = {Eliminate##N##Baseline, Eliminate##N##Avx2, Eliminate##N##Avx512};

NMR_KERNELS(17)
NMR_KERNELS(45)
NMR_KERNELS(65)

InstructionSet Detect() {
  __builtin_cpu_init();
  // Checked widest first, so a processor with both picks Avx512.
  if (__builtin_cpu_supports("avx512f")) return InstructionSet::Avx512;
  if (__builtin_cpu_supports("avx2")) return InstructionSet::Avx2;
  return InstructionSet::Baseline;
}

InstructionSet& Current() {
  // Detected on first use; UseInstructionSet writes through this reference, changing every later
  // dispatch.
  static InstructionSet current = Detect();
  return current;
}

int Index() { return static_cast<int>(Current()); }

}  // namespace

InstructionSet SupportedInstructionSet() {
  // Kept apart from Current, so lowering the set in use never lowers the clamp limit.
  static const InstructionSet supported = Detect();
  return supported;
}

InstructionSet UseInstructionSet(InstructionSet set) {
  // Requesting Avx512 on an Avx2 processor gives Avx2.
  Current() = set < SupportedInstructionSet() ? set : SupportedInstructionSet();
  return Current();
}

double Eliminate17(const double* source, double* work) { return kEliminate17[Index()](source, work); }
double Eliminate45(const double* source, double* work) { return kEliminate45[Index()](source, work); }
double Eliminate65(const double* source, double* work) { return kEliminate65[Index()](source, work); }

}  // namespace engine::kernel
