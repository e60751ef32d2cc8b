// Arithmetic faults (division by zero, invalid operation, overflow) end a run
// with an error; they never continue as infinities or NaNs. They are detected
// through the floating-point status flags: clear them before a computation and
// test them after its results have been stored. Both functions take the address
// of the stored results and live in their own translation unit, so the compiler
// must finish every store to that object before the test and may not move the
// computation across either call.
#pragma once

namespace engine {

void ClearArithmeticFlags(const void* results);

// Throws ArithmeticError when a division by zero, an invalid operation or an
// overflow has occurred since the last ClearArithmeticFlags.
void CheckArithmetic(const void* results);

// The messages of the three faults.
inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kInvalidOperation = "Invalid floating point operation";
inline constexpr const char* kOverflow = "Floating point overflow";

}  // namespace engine
