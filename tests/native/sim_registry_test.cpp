// The simulated registry's test side: its helpers, the user without rights
// and the count of open keys. The Win32 results of the Reg* calls are rows of
// tests/tables/registry_table.cpp, checked here and on the system
// (sim_tables_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sim/sim.h"
#include "platform/sim/sim_kernel.h"
#include "sim_fixture.h"

namespace {

using SimRegistryTest = SimTest;

// The registry is reached from two sides here: the Win32 Reg* calls, and the sim helpers that
// read, seed or lock it directly. What one side writes must be visible to the other, whatever the
// case of the names. Each key opened by a call is closed again, since the simulation counts open
// keys, while the helpers work without a key handle.
TEST_F(SimRegistryTest, KeysMadeByTheCallsAreSeenByTheHelpers) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, "software\\BREVANTO\\Quelmar!"));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Brevanto"));  // the roots are apart
}

TEST_F(SimRegistryTest, ValuesSetThroughTheCallsAreSeenByTheHelpers) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  const char value[] = "C:\\Menus";
  // sizeof counts the terminating null, so 9 bytes are stored for 8 characters; the helper returns
  // the text without it.
  EXPECT_EQ(RegSetValueExA(key, "LNKDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
            ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  RegCloseKey(key);
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "software\\brevanto\\quelmar!", "lnkdir"), "C:\\Menus");
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", ""), "");
  // The value exists but is a REG_DWORD; the string helper answers as it does for a missing value
  // or key.
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", "Count"), std::nullopt);
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!", "Other"), std::nullopt);
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Nobody", "LNKDir"), std::nullopt);
}

TEST_F(SimRegistryTest, AUserWithoutRightsToARootCanOnlyReadIt) {
  // The value has to be seeded before writes are denied. Its path also creates the parent key
  // Software\Microsoft, which is opened below.
  sim::RegSetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell",
                    "Explorer.exe");
  sim::RegDenyWrites(HKEY_LOCAL_MACHINE);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\New"));
  // The rights are checked when the key is opened: KEY_ALL_ACCESS includes writing and is refused,
  // while KEY_READ on the same key passes.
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
  // Only the difference from this starting count is tested. Creating a key also opens it, which
  // adds one until RegCloseKey.
  const int before = sim::detail::OpenKeyCount();
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  EXPECT_EQ(sim::detail::OpenKeyCount(), before + 1);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(sim::detail::OpenKeyCount(), before);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);  // a root needs no closing
  // A new world resets the simulation, so the key created above is gone although nothing deleted
  // it.
  StartWorld();
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\A"));
}

}  // namespace
