// `cwnmr polylex …`, `cwnmr scan polylex …` and `cwnmr fit polylex …` run in
// the plug-in "cwnmr-polylex.so": the N-spin system needs LAPACK and BLAS,
// which cwnmr does not load for the other programs.
#pragma once

#include <span>
#include <string_view>

namespace cwnmr {

// Whether the arguments after "cwnmr" name the N-spin program.
bool NamesPolylex(std::span<const std::string_view> args);

// Runs the arguments after "cwnmr" in the plug-in; its exit status (1 with a
// message when the plug-in cannot be loaded).
int RunPolylex(int argc, const char* const* argv);

}  // namespace cwnmr
