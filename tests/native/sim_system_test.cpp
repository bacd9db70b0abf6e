// The simulated system calls: version by OS family, the restart privilege,
// the restart request, program start and the ANSI to UTF-16 conversion.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim.h"
#include "sim_fixture.h"

namespace {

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
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    const bool ok = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
                    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
    return ok;
  }
};

TEST_F(SimSystemTest, VersionReportsThePlatformOfTheConfiguredFamily) {
  for (bool nt : {true, false}) {
    StartFamily(nt);
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, nt ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(info.dwMajorVersion, nt ? 5u : 4u);
  }
  OSVERSIONINFOA wrong{};
  wrong.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&wrong));
  EXPECT_EQ(wrong.dwPlatformId, 0u);
}

TEST_F(SimSystemTest, TheNtFamilyRestartsOnlyAfterTheShutdownPrivilegeIsEnabled) {
  StartFamily(true);
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), 1314u);  // ERROR_PRIVILEGE_NOT_HELD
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

TEST_F(SimSystemTest, PrivilegesNeedATokenOpenedForAdjusting) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(sim::ShutdownPrivilegeEnabled());
  CloseHandle(token);
  LUID luid{};
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
}

TEST_F(SimSystemTest, ProgramStartsAreRecorded) {
  const HINSTANCE result = ShellExecuteA(nullptr, "open", "C:\\APP\\QUELMR.EXE", nullptr, "C:\\APP", SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<uintptr_t>(result), 32u);
  ASSERT_EQ(sim::ShellExecutes().size(), 1u);
  const sim::ShellExecuteCall& call = sim::ShellExecutes()[0];
  EXPECT_EQ(call.verb, "open");
  EXPECT_EQ(call.file, "C:\\APP\\QUELMR.EXE");
  EXPECT_EQ(call.params, "");
  EXPECT_EQ(call.dir, "C:\\APP");
  EXPECT_EQ(call.show, SW_SHOWNORMAL);
}

TEST_F(SimSystemTest, AnsiTextBecomesUtf16WithinTheGivenLength) {
  WCHAR wide[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "Qu\xE9!", -1, wide, 8), 5);  // the zero counts
  EXPECT_EQ(std::u16string(wide), u"Qu\u00E9!");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", 6, nullptr, 0), 6);  // the length needed
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", 6, small, 4), 0);  // does not fit
  EXPECT_EQ(GetLastError(), 122u);                                      // ERROR_INSUFFICIENT_BUFFER
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", 4, small, 4), 4);    // no zero added
  EXPECT_EQ(std::u16string(small, 4), u"abcd");
}

}  // namespace
