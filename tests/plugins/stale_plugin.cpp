// A plug-in as an installation left from another build would have it: every
// entry of cwnmr's plug-ins, each saying so on standard output if called,
// and (with STALE_INTERFACE defined) the interface it claims to be built for;
// without it, none, as before plug-ins stated their interface.
#include <cstdio>

#ifdef STALE_INTERFACE
extern "C" int cwnmr_plugin_interface() { return STALE_INTERFACE; }
#endif

namespace {
int Called(const char* entry) {
  std::printf("%s of a stale plug-in was called\n", entry);
  return 0;
}
}  // namespace

extern "C" void cwnmr_fit(const void*, void*) { Called("cwnmr_fit"); }
extern "C" const void* cwnmr_program() {
  Called("cwnmr_program");
  return nullptr;
}
extern "C" const void* cwnmr_drawing_outputs() {
  Called("cwnmr_drawing_outputs");
  return nullptr;
}
