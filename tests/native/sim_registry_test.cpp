// The simulated registry: Win32 results of the Reg* calls, case-insensitive
// key and value names, access rights, and the test helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sim/sim.h"
#include "platform/sim/sim_kernel.h"
#include "sim_fixture.h"

namespace {

using SimRegistryTest = SimTest;

TEST_F(SimRegistryTest, KeysAreCreatedOnceAndFoundWhateverTheirCase) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\brevanto\\QUELMAR!", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\BREVANTO", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(key, nullptr);
  EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Brevanto"));  // the roots are apart
  EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!"));
}

TEST_F(SimRegistryTest, StringSizesCountTheTerminatingZero) {
  sim::RegSetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                    "C:\\Program Files");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "programfilesdir", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 17u);

  char small[8] = {};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, reinterpret_cast<LPBYTE>(small), &size),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 17u);

  char buffer[32] = {};
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(buffer, size), std::string("C:\\Program Files\0", 17));
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
}

TEST_F(SimRegistryTest, ValuesSetThroughTheCallsAreSeenByTheHelpers) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  const char value[] = "C:\\Menus";
  EXPECT_EQ(RegSetValueExA(key, "LNKDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
            ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  RegCloseKey(key);
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "software\\brevanto\\quelmar!", "lnkdir"), "C:\\Menus");
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", ""), "");
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", "Count"), std::nullopt);
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", "Other"), std::nullopt);
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Nobody", "LNKDir"), std::nullopt);
}

TEST_F(SimRegistryTest, AccessRightsOfTheKeyAndOfTheUserAreEnforced) {
  sim::RegSetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell",
                    "Explorer.exe");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "Shell", 0, REG_SZ, reinterpret_cast<const BYTE*>("X"), 2), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  sim::RegDenyWrites(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\New"));
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);  // the user's own root stays writable
  RegCloseKey(key);
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell"),
            "Explorer.exe");
}

TEST_F(SimRegistryTest, ResetEmptiesTheRegistryAndClosingBalancesOpening) {
  const int before = sim::detail::OpenKeyCount();
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  EXPECT_EQ(sim::detail::OpenKeyCount(), before + 1);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(sim::detail::OpenKeyCount(), before);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);  // a root needs no closing
  StartWorld();
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\A"));
}

}  // namespace
