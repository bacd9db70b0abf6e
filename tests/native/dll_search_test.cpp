// The restriction of the DLL search, on systems that have both of its
// calls, only the older one, or neither; and system libraries loaded by
// their full path in the system folder.
#include "platform/dll_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "sim_fixture.h"

namespace {

// Runs the DLL search functions in simulated Windows worlds that differ in which calls exist, in
// family and in system folder. Each row of a table starts its own world, makes one call and
// compares the simulator's event log with the calls expected.
class DllSearchTest : public SimTest {};

TEST_F(DllSearchTest, EachCallTheSystemHasIsMadeAndTheOthersAreLeftOut) {
  struct Case {
    const char* system;
    bool hasDefault, hasFolder;
    // nullopt expects that the setting was not touched at all, which is different from its being
    // set to some value.
    std::optional<DWORD> defaultDirectories;
    std::optional<std::string> dllDirectory;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"Windows 8 and later", true, true, DllSearchSystemFolder, "",
       {"SetDefaultDllDirectories 0x00000800", "SetDllDirectoryA ''"}},
      {"XP SP1 to Windows 7 without the loader update", false, true, std::nullopt, "", {"SetDllDirectoryA ''"}},
      {"the 95 family and older NT", false, false, std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    sim::Config config;
    config.hasSetDefaultDllDirectories = c.hasDefault;
    config.hasSetDllDirectory = c.hasFolder;
    // Started again for each row, so that the log compared below holds this row's calls alone.
    StartWorld(config);
    RestrictDllSearch();
    EXPECT_EQ(sim::DllSearch().defaultDirectories, c.defaultDirectories);
    EXPECT_EQ(sim::DllSearch().dllDirectory, c.dllDirectory);
    EXPECT_EQ(sim::Events(), c.events);
  }
}

TEST_F(DllSearchTest, ASystemLibraryIsLoadedByItsFullPathInTheSystemFolder) {
  struct Case {
    const char* system;
    bool ntFamily;
    std::string windowsDir;
    std::string fileName;
    std::vector<std::string> events;  // what was asked of the loader
  };
  const std::string longName(MAX_PATH, 'x');
  const Case cases[] = {
      {"NT family", true, "C:\\WINDOWS", "shell32.dll", {"LoadLibraryA C:\\WINDOWS\\SYSTEM32\\shell32.dll"}},
      {"95 family", false, "C:\\WINDOWS", "ole32.dll", {"LoadLibraryA C:\\WINDOWS\\SYSTEM\\ole32.dll"}},
      {"no system folder", true, "", "shell32.dll", {}},
      {"a path too long", true, "C:\\WINDOWS", longName, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    sim::Config config;
    config.ntFamily = c.ntFamily;
    config.windowsDir = c.windowsDir;
    StartWorld(config);
    const HMODULE module = LoadSystemLibrary(c.fileName.c_str());
    // An empty event list doubles as the expected failure: where no full path can be formed, the
    // result is null and the loader is not asked, not even with the bare name.
    EXPECT_EQ(module != nullptr, !c.events.empty());
    EXPECT_EQ(sim::Events(), c.events);
  }
}

}  // namespace
