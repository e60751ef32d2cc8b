// cwnmr's plug-ins: a plug-in built for another interface is refused with a
// message before cwnmr calls into it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/plugins.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string output;  // standard output and standard error
};

Outcome RunShell(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  Outcome outcome{};
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// A folder of its own for each test, removed at the end.
struct Folder {
  fs::path path = fs::path(testing::TempDir()) /
                  ("cwnmr-plugins-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

TEST(PluginInterface, AStalePluginIsRefusedBeforeItIsCalled) {
  const std::string needs = "; this cwnmr needs " + std::to_string(cwnmr::kPluginInterface) + ": reinstall\n";
  const struct {
    const char* plugin;
    const char* command;
  } uses[] = {
      {"cwnmr-fit.so", "fit duolex measured.csv --vary RT"},
      {"cwnmr-polylex.so", "polylex"},
      {"cwnmr-draw.so", "duolex --plot picture.png"},
  };
  const struct {
    const char* library;
    const char* built;
  } stale[] = {{STALE_UNVERSIONED, "1"}, {STALE_OTHER, "99"}};
  for (const auto& use : uses) {
    for (const auto& library : stale) {
      // cwnmr loads the plug-ins that lie beside it: a copy of it beside the stale one.
      const Folder folder;
      fs::copy_file(CWNMR_PATH, folder.path / "cwnmr");
      fs::permissions(folder.path / "cwnmr", fs::perms::owner_all);
      fs::copy_file(library.library, folder.path / use.plugin);
      const Outcome outcome = RunShell("cd " + folder.path.string() + " && ./cwnmr " + use.command);
      const std::string what = std::string(use.plugin) + " of interface " + library.built;
      EXPECT_EQ(outcome.status, 1) << what << ": " << outcome.output;
      EXPECT_TRUE(outcome.output.ends_with("cwnmr: " + std::string(use.plugin) + " was built for interface " +
                                           library.built + needs))
          << what << ": " << outcome.output;
      EXPECT_EQ(outcome.output.find("was called"), std::string::npos) << what << ": " << outcome.output;
      EXPECT_FALSE(fs::exists(folder.path / "picture.png")) << what;
    }
  }
}

}  // namespace
