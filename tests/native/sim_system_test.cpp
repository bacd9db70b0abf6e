// The simulated system's own side: the version numbers of each family, the
// restart requests and program starts it records. The Win32 results of the
// calls are rows of tests/tables/system_table.cpp, checked here and on the
// system (sim_tables_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim.h"
#include "sim_fixture.h"

namespace {

// The tests choose a system family, make the Win32 calls that depend on it and compare the results
// with what the simulation recorded. The family is part of the world's configuration, so
// StartFamily replaces the whole world and has to come before any call whose effect is to be
// checked. Restart requests and program starts are only recorded, and are read back through the
// sim helpers.
class SimSystemTest : public SimTest {
 protected:
  void StartFamily(bool nt) {
    sim::Config config;
    config.ntFamily = nt;
    StartWorld(config);
  }
  // The usual way to be allowed to restart the NT family.
  bool EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    // The Windows 95 family has no process tokens, so the helper returns false here without
    // touching any privilege.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The lookup must come first, as it fills in the Luid that the adjustment passes on; && skips
    // the adjustment if the lookup fails.
    const bool ok = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
                    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
    return ok;
  }
};

TEST_F(SimSystemTest, VersionIsThatOfWindows2000OrWindows98) {
  for (bool nt : {true, false}) {
    StartFamily(nt);
    OSVERSIONINFOA info{};
    // GetVersionExA needs the structure's size filled in before the call to know which form it is
    // given.
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_TRUE(GetVersionExA(&info));
    // The expected versions are 5.0 for the NT family and 4.10 for the other.
    EXPECT_EQ(info.dwMajorVersion, nt ? 5u : 4u);
    EXPECT_EQ(info.dwMinorVersion, nt ? 0u : 10u);
  }
}

TEST_F(SimSystemTest, TheNtFamilyRestartsOnlyAfterTheShutdownPrivilegeIsEnabled) {
  StartFamily(true);
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), 1314u);  // ERROR_PRIVILEGE_NOT_HELD
  // A refused request is not counted; only the one after the privilege is enabled raises the count
  // to 1.
  EXPECT_EQ(sim::RebootRequests(), 0);
  ASSERT_TRUE(EnableShutdownPrivilege());
  EXPECT_TRUE(sim::ShutdownPrivilegeEnabled());
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(sim::RebootRequests(), 1);
}

TEST_F(SimSystemTest, TheNinetyFiveFamilyHasNoTokensButRestartsWhenAsked) {
  StartFamily(false);
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  EXPECT_FALSE(EnableShutdownPrivilege());
  EXPECT_FALSE(sim::ShutdownPrivilegeEnabled());
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(sim::RebootRequests(), 1);
}

TEST_F(SimSystemTest, ProgramStartsAreRecorded) {
  const HINSTANCE result = ShellExecuteA(nullptr, "open", "C:\\APP\\QUELMR.EXE", nullptr, "C:\\APP", SW_SHOWNORMAL);
  // ShellExecuteA reports success by a value above 32; the result is not a real instance handle.
  EXPECT_GT(reinterpret_cast<uintptr_t>(result), 32u);
  ASSERT_EQ(sim::ShellExecutes().size(), 1u);
  const sim::ShellExecuteCall& call = sim::ShellExecutes()[0];
  EXPECT_EQ(call.verb, "open");
  EXPECT_EQ(call.file, "C:\\APP\\QUELMR.EXE");
  // The null parameter pointer passed above is recorded as an empty string.
  EXPECT_EQ(call.params, "");
  EXPECT_EQ(call.dir, "C:\\APP");
  EXPECT_EQ(call.show, SW_SHOWNORMAL);
}

}  // namespace
