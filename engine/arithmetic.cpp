#include "engine/arithmetic.h"

#include <cfenv>

#include "engine/errors.h"

namespace engine {

void ClearArithmeticFlags(const void*) { std::feclearexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW); }

void CheckArithmetic(const void*) {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  // An overflow is reported before the invalid operations that its
  // infinities lead to (inf - inf, 0 * inf): it is the cause.
  if (raised & FE_DIVBYZERO) throw ArithmeticError(kDivisionByZero);
  if (raised & FE_OVERFLOW) throw ArithmeticError(kOverflow);
  if (raised & FE_INVALID) throw ArithmeticError(kInvalidOperation);
}

}  // namespace engine
