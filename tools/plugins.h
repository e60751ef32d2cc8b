// Parts of cwnmr that need large libraries (Qt for drawing, Ceres for
// fitting, LAPACK and OpenBLAS for polylex) live in plug-ins beside the
// executable, loaded only when a command needs them: a run that writes
// numbers loads none of them.
#pragma once

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>

namespace cwnmr {

// The interface between cwnmr and its plug-ins: the entry points' names and
// signatures and every type that crosses them (DrawingOutputs,
// display::Canvas and the plot types its drawings use; programs::Program,
// engine::Model and what a model's run hands back; FitCall, FitAnswer and
// the fit's types). Any change to one of them raises this number, so that a
// plug-in installed before the change is refused rather than called with
// data it would read wrongly. A plug-in that states no number is of
// interface 1, from before the check.
inline constexpr int kPluginInterface = 5;

// The entry `symbol` of the plug-in `fileName` ("cwnmr-draw.so"), found
// beside the executable or in its installed library folder. Loads the
// plug-in on first use and checks that it was built for kPluginInterface;
// throws engine::Error naming the plug-in and the reason when it cannot be
// loaded or was built for another interface.
void* PluginEntry(std::string_view fileName, std::string_view symbol);

// What an exception says to the user: "out of memory" for std::bad_alloc,
// what() for any other standard exception.
inline std::string ExceptionMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception that is not a standard one";
  }
}

// The exit status of a command run behind a plug-in's entry point: the
// command's own, or 1 with "cwnmr: MESSAGE" on standard error for any
// exception it leaves (out of memory included), so that none crosses the
// entry point and ends the process with an abort.
int ExitStatusOf(const std::function<int()>& command) noexcept;

}  // namespace cwnmr

// Each plug-in exports the interface it was built for (tools/plugin_interface.cpp).
extern "C" int cwnmr_plugin_interface();

namespace programs {
struct Program;
}
// A program's plug-in ("cwnmr-polylex.so") hands cwnmr the program, which
// cwnmr then parses, runs, scans, fits and writes as it does the others.
extern "C" const programs::Program* cwnmr_program();
