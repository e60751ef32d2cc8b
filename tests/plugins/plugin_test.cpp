// cwnmr's plug-ins: a plug-in built for another interface is refused with a
// message before cwnmr calls into it; an exception behind a plug-in's entry
// point (running out of memory included) is a message and exit status 1,
// never an abort; the drawing plug-in leaves the locale and the environment
// of the process as it found them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "tools/drawing.h"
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

TEST(PluginEntryPoints, RunningOutOfMemoryIsAMessageAndExitOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator must come first; no allocator can be preloaded before it";
#else
  const Folder folder;
  // 200000 points, some 4 MB: reading them needs more than the 1 MB allowed.
  {
    std::ofstream big(folder.path / "big.csv");
    for (int k = 0; k < 200000; ++k) big << 600 + k * 1e-4 << "," << 0.5 << "\n";
  }
  const char* commands[] = {
      "fit duolex big.csv --vary RT",
      "fit polylex big.csv --vary V1",
      "polylex --overlay big.csv --plot picture.png",
  };
  for (const char* command : commands) {
    const Outcome outcome = RunShell("cd " + folder.path.string() + " && LD_PRELOAD=" FAILING_MALLOC
                                " CWNMR_TEST_ALLOCATION_LIMIT=1000000 " CWNMR_PATH " " + command);
    EXPECT_EQ(outcome.status, 1) << command << ": " << outcome.output;
    EXPECT_TRUE(outcome.output.ends_with("cwnmr: out of memory\n")) << command << ": " << outcome.output;
  }
#endif
}

// The drawing plug-in, loaded into this process as cwnmr loads it.
class DrawingPlugin : public testing::Test {
 protected:
  void SetUp() override {
    handle_ = ::dlopen(DRAW_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << ::dlerror();
    using Entry = const cwnmr::DrawingOutputs* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle_, "cwnmr_drawing_outputs"));
    ASSERT_NE(entry, nullptr);
    outputs_ = entry();
  }
  void TearDown() override {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  std::string Draw(const fs::path& path, const cwnmr::Drawing& drawing) {
    return outputs_->writeImage(path.string(), 120, 80, drawing);
  }

  void* handle_ = nullptr;
  const cwnmr::DrawingOutputs* outputs_ = nullptr;
};

// Qt's application object sets the locale from the environment (here a
// German user's) and the plug-in chose Qt's platform through it: cwnmr's
// numbers after a picture would have had decimal commas.
TEST_F(DrawingPlugin, LeavesTheLocaleAndTheEnvironmentAsItFoundThem) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ::unsetenv("QT_QPA_PLATFORM");
  ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  const Folder folder;
  EXPECT_EQ(Draw(folder.path / "picture.png", [](display::Canvas&) {}), "");
  EXPECT_TRUE(fs::exists(folder.path / "picture.png"));
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  char number[16];
  std::snprintf(number, sizeof number, "%.1f", 0.5);
  EXPECT_STREQ(number, "0.5");
  EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
}

// Whatever the drawing throws comes back as the message of the failed write.
TEST_F(DrawingPlugin, AnExceptionInTheDrawingIsItsMessage) {
  const Folder folder;
  EXPECT_EQ(Draw(folder.path / "a.png", [](display::Canvas&) { throw std::bad_alloc(); }), "out of memory");
  EXPECT_EQ(Draw(folder.path / "b.png", [](display::Canvas&) { throw 42; }),
            "an exception that is not a standard one");
  EXPECT_FALSE(fs::exists(folder.path / "a.png"));
  EXPECT_FALSE(fs::exists(folder.path / "b.png"));
}

}  // namespace
