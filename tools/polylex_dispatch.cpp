#include "tools/polylex_dispatch.h"

#include <cstdlib>
#include <iostream>

#include "engine/errors.h"
#include "tools/plugins.h"

namespace cwnmr {

bool NamesPolylex(std::span<const std::string_view> args) {
  if (args.empty()) return false;
  if (args[0] == "scan" || args[0] == "fit") return args.size() > 1 && args[1] == "polylex";
  return args[0] == "polylex";
}

int RunPolylex(int argc, const char* const* argv) {
  // The points of a sweep run on threads of their own and BLAS on one thread
  // each; OpenBLAS would otherwise start a thread per core while it loads,
  // which costs more than a small run takes.
  ::setenv("OPENBLAS_NUM_THREADS", "1", 0);
  try {
    using Entry = int (*)(int, const char* const*);
    const auto entry = reinterpret_cast<Entry>(PluginEntry("cwnmr-polylex.so", "cwnmr_polylex"));
    return entry(argc, argv);
  } catch (const engine::Error& error) {
    std::cerr << "cwnmr: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace cwnmr
