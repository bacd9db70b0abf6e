// The registry class: which keys it opens or creates, reads with their
// defaults, writes that create their subkey, silent failures, and that every
// key it opened is closed again.
#include <gtest/gtest.h>

#include <string>

#include "platform/regini.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_kernel.h"
#include "sim_fixture.h"

namespace {

using RegIniTest = SimTest;

// The inner braces destroy the object before the checks, so what they find is what construction
// and destruction leave behind.
TEST_F(RegIniTest, ConstructionCreatesTheKeyUnderTheCurrentUserAndWritesNothing) {
  { TRegIniFile reg("Software\\Brevanto"); }
  EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\Brevanto"));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar"));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\Brevanto"));
}

TEST_F(RegIniTest, ReadStringGivesTheValueOrTheDefaultAndCreatesNothing) {
  sim::RegSetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar", "RegDir", "E:\\Apps\\Tools\\");
  sim::RegSetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar", "Empty", "");
  TRegIniFile reg("Software\\Brevanto");
  // The second row differs from the first only in case, in both subkey and value name, and must
  // find the same value.
  struct Case {
    const char* section;
    const char* name;
    const char* expected;
  } cases[] = {
      {"Quelmar", "RegDir", "E:\\Apps\\Tools\\"},
      {"QUELMAR", "regdir", "E:\\Apps\\Tools\\"},
      {"Quelmar", "Empty", ""},           // an empty value is empty text, not the default
      {"Quelmar", "Missing", "default"},  // missing value
      {"Quelmar!", "RegDir", "default"},  // missing subkey
  };
  for (const Case& c : cases) EXPECT_EQ(reg.ReadString(c.section, c.name, "default"), c.expected) << c.section;
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar!"));
}

// The value exists under the right name but holds a number. Its four bytes must not come back as
// text, so the type has to be looked at and not just the success of the query.
TEST_F(RegIniTest, ANonStringValueReadsAsTheDefault) {
  // Written through the registry API itself, because sim::RegSetString stores text only.
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  const DWORD number = 1;
  RegSetValueExA(key, "RegDir", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  TRegIniFile reg("Software\\Brevanto");
  EXPECT_EQ(reg.ReadString("Quelmar", "RegDir", "default"), "default");
}

TEST_F(RegIniTest, SwitchingTheRootThenOpeningReadsTheMachineKey) {
  sim::RegSetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                    "D:\\Programme");
  sim::RegDenyWrites(HKEY_LOCAL_MACHINE);  // an ordinary user: reading needs no more
  TRegIniFile reg("Software\\Brevanto");
  // Changing the root closes the key that construction opened under the user's root, so OpenKey
  // has to follow before anything is read.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.RootKey(), HKEY_LOCAL_MACHINE);
  // With false a missing key is not created. The open has to succeed although writes are denied
  // under this root, so it can't insist on write access.
  ASSERT_TRUE(reg.OpenKey("software\\microsoft\\windows", false));
  EXPECT_EQ(reg.ReadString("CurrentVersion", "ProgramFilesDir", "C:\\Program Files"), "D:\\Programme");
  EXPECT_EQ(reg.ReadString("CurrentVersion", "Other", "C:\\Program Files"), "C:\\Program Files");
  EXPECT_FALSE(reg.OpenKey("software\\nobody", false));
  // A failed open leaves the open key as it was.
  EXPECT_EQ(reg.ReadString("CurrentVersion", "ProgramFilesDir", ""), "D:\\Programme");
}

TEST_F(RegIniTest, WriteStringCreatesTheSubkeyAndStoresAString) {
  {
    TRegIniFile reg("Software\\microsoft\\windows\\currentversion\\uninstall");
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // The path is given a second time because the construction opened it under the user's root;
    // true creates it under the machine's.
    ASSERT_TRUE(reg.OpenKey("Software\\microsoft\\windows\\currentversion\\uninstall", true));
    reg.WriteString("Quelmar!", "DisplayName", "Quelmar!");
    reg.WriteString("Quelmar!", "UnInstallString", "\"C:\\Program Files\\Quelmar\\UnInstal.Exe\"");
  }
  // Spelled with other capitals than the path opened above; key names are compared without regard
  // to case.
  const char key[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelmar!";
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, key, "DisplayName"), "Quelmar!");
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, key, "UnInstallString"),
            "\"C:\\Program Files\\Quelmar\\UnInstal.Exe\"");
  // The construction opened (and so created) the same path under the user's root.
  EXPECT_TRUE(sim::RegKeyExists(HKEY_CURRENT_USER, "Software\\microsoft\\windows\\currentversion\\uninstall"));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, key));
}

TEST_F(RegIniTest, RefusedWritesAreSilent) {
  sim::RegDenyWrites(HKEY_LOCAL_MACHINE);
  TRegIniFile reg("Software\\microsoft\\windows nt\\currentversion");
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey("Software\\microsoft\\windows nt\\currentversion", true));
  // No key is open here: the change of root closed the first one and the open just failed. The
  // write must vanish, and must not land directly under the root either, which the check for a
  // bare Winlogon key makes sure of.
  reg.WriteString("Winlogon", "Shell", "C:\\Q.EXE");
  EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\microsoft\\windows nt\\currentversion"));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, "Winlogon"));
}

TEST_F(RegIniTest, PathsAreRelativeToTheOpenKeyUnlessTheyStartWithABackslash) {
  TRegIniFile reg("Software\\Brevanto");
  // Without a leading backslash the path continues from the open key, giving
  // Software\Brevanto\Quelmar.
  ASSERT_TRUE(reg.OpenKey("Quelmar", true));
  reg.WriteString("Sub", "v", "1");
  // The leading backslash starts again at the root key; otherwise this would open a key below
  // Software\Brevanto\Quelmar. Both writes use the same subkey and name, so a mix-up would show in
  // the values 1 and 2.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Other", true));
  reg.WriteString("Sub", "v", "2");
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Brevanto\\Quelmar\\Sub", "v"), "1");
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, "Software\\Other\\Sub", "v"), "2");
}

TEST_F(RegIniTest, EveryKeyItOpenedIsClosed) {
  // Compared with the count at the start and not with 0, so keys held open by something else don't
  // matter.
  const int before = sim::detail::OpenKeyCount();
  {
    TRegIniFile reg("Software\\Brevanto");
    reg.WriteString("Quelmar!", "LNKDir", "C:\\Menus");
    reg.ReadString("Quelmar!", "LNKDir", "");
    reg.ReadString("Missing", "LNKDir", "");
    // Each read and write opens its subkey for that call alone, and the read of a missing subkey
    // leaves nothing open either.
    EXPECT_EQ(sim::detail::OpenKeyCount(), before + 1);  // only the open key
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(sim::detail::OpenKeyCount(), before);
    // Opens a key once more so that the destructor has one to close.
    reg.OpenKey("Software", true);
  }
  EXPECT_EQ(sim::detail::OpenKeyCount(), before);
}

}  // namespace
