// A run under Wine writes nothing outside its prefix: the installation's
// shortcut in the Start menu does not become a .desktop or .menu file of the
// user's desktop environment (Wine's menu builder stays off).
#include <cstdlib>

#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

// The files under `folder`, relative to it ("" for none or a missing folder).
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    files.push_back(fs::relative(entry.path(), folder, ec).generic_string());
  }
  return files;
}

class HomeWine : public WineTest {};

TEST_F(HomeWine, AnInstallationWithItsShortcutWritesNoMenuEntryIntoTheUsersHome) {
  // Where the desktop environment keeps menus, launchers and caches, for this
  // test's process (and so for its Wine commands) alone.
  const fs::path home = fs::path(QM_WINE_WORK_DIR) / "home-of-HomeWine";
  fs::remove_all(home);
  fs::create_directories(home);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  StageInstaller();
  const DriverRun run = Drive(R"(start ${SETUP}
settext "Destination Directory" 104 ")" + installer::RootDestination + R"("
click "Destination Directory" 1
click "License Agreement" 1
wait "Program Group" 180000
click "Program Group" 1
click "Windows Interface" 1
box ")" + installer::ProductName + R"(" IDNO
waitexit 20000 0
)");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  // Until the prefix's programs have ended, whatever they started included.
  WineServer({"-w"});
  EXPECT_EQ(FilesUnder(home), std::vector<std::string>{}) << "written outside the prefix";
  fs::remove_all(home);
}

}  // namespace
