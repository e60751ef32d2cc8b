/*
 * Loads plug-in shared libraries from the executable's own folder, caches their handles for the
 * process, and returns their entry points, refusing a plug-in built for another interface number.
 * ExitStatusOf runs a command and turns any exception into a message on standard error and exit
 * status 1.
 */
#include "tools/plugins.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

#include "engine/errors.h"

namespace cwnmr {
namespace {

// The folder of the running executable, from the kernel: never from the
// environment or the working folder, so that nothing outside the
// installation can choose the code that is loaded.
std::filesystem::path ExecutableFolder() {
  char buffer[PATH_MAX];
  // readlink does not end the text with a null, so its length builds the string; one byte of the
  // buffer is kept spare.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) throw engine::Error("cannot find the folder of cwnmr itself");
  return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(length))).parent_path();
}

}  // namespace

void* PluginEntry(std::string_view fileName, std::string_view symbol) {
  static std::mutex mutex;
  // Accepted handles stay open for the life of the process; the lock makes concurrent first calls
  // load a plug-in only once.
  static std::map<std::string, void*, std::less<>> handles;
  const std::lock_guard lock(mutex);
  auto it = handles.find(fileName);
  if (it == handles.end()) {
    const std::filesystem::path folder = ExecutableFolder();
    // The executable's folder is tried first, then the plug-in folder below it.
    const std::vector<std::filesystem::path> candidates = {folder / fileName,
                                                           folder / CWNMR_PLUGIN_FOLDER / fileName};
    void* handle = nullptr;
    std::string reason = "not found beside " + folder.string();
    for (const auto& candidate : candidates) {
      if (!std::filesystem::exists(candidate)) continue;
      handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle != nullptr) break;
      const char* error = ::dlerror();
      // The reason comes from the last candidate that existed but failed to load; if none existed
      // it stays "not found beside".
      reason = error != nullptr ? error : "cannot be loaded";
    }
    if (handle == nullptr) throw engine::Error("cannot load " + std::string(fileName) + ": " + reason);
    // Of a plug-in built for another interface only that number is read.
    using Interface = int (*)();
    const auto interface = reinterpret_cast<Interface>(::dlsym(handle, "cwnmr_plugin_interface"));
    // A plug-in without the interface function counts as interface 1.
    const int built = interface != nullptr ? interface() : 1;
    if (built != kPluginInterface) {
      ::dlclose(handle);
      throw engine::Error(std::string(fileName) + " was built for interface " + std::to_string(built) +
                          "; this cwnmr needs " + std::to_string(kPluginInterface) + ": reinstall");
    }
    it = handles.emplace(std::string(fileName), handle).first;
  }
  // The symbol is looked up on every call; only the handle is cached.
  void* entry = ::dlsym(it->second, std::string(symbol).c_str());
  if (entry == nullptr) throw engine::Error(std::string(fileName) + " has no " + std::string(symbol));
  return entry;
}

int ExitStatusOf(const std::function<int()>& command) noexcept {
  try {
    return command();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      std::cerr << "cwnmr: " << ExceptionMessage(error) << '\n';
    } catch (...) {
      // If writing the message itself throws, a fixed text is written with fputs instead.
      std::fputs("cwnmr: out of memory\n", stderr);
    }
  }
  return 1;
}

}  // namespace cwnmr
