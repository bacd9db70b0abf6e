// The simulated INI calls: the Windows INI rules on real files, checked on
// the exact bytes written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sim/sim.h"
#include "sim_fixture.h"

namespace {

const char kIni[] = "C:\\WINDOWS\\SYSTEM.INI";

class SimIniTest : public SimTest {
 protected:
  std::string Get(const char* section, const char* key, const char* def = "none", const char* file = kIni) {
    char buffer[64];
    GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, file);
    return buffer;
  }
};

TEST_F(SimIniTest, WritesFollowTheWindowsRules) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"new file", nullptr, "Boot", "Shell", "C:\\Q.EXE", "[Boot]\r\nShell=C:\\Q.EXE\r\n"},
      {"replaced in place, key keeps its spelling", "[boot]\r\nshell=Explorer.exe\r\nother=1\r\n[386Enh]\r\na=b\r\n",
       "Boot", "Shell", "C:\\Q.EXE", "[boot]\r\nshell=C:\\Q.EXE\r\nother=1\r\n[386Enh]\r\na=b\r\n"},
      {"blanks around names", "[ boot ]\r\n  shell = Explorer.exe\r\n", "BOOT", "SHELL", "X",
       "[ boot ]\r\nshell=X\r\n"},
      {"new key after the section's last line", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "A", "z", "3",
       "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
      {"new section at the end, LF lines become CR LF", "[a]\nx=1", "New", "k", "v", "[a]\r\nx=1\r\n[New]\r\nk=v\r\n"},
      {"NULL value deletes the key", "[a]\r\nx=1\r\ny=2\r\n", "a", "X", nullptr, "[a]\r\ny=2\r\n"},
      {"NULL key deletes the section", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n", "A", nullptr, nullptr, "[b]\r\ny=2\r\n"},
      {"comments are no keys", "[a]\r\n;x=1\r\n", "a", "x", "2", "[a]\r\n;x=1\r\nx=2\r\n"},
  };
  for (const Case& c : cases) {
    StartWorld();
    if (c.before) sim::WriteFile(kIni, c.before);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, kIni)) << c.name;
    EXPECT_EQ(sim::ReadFile(kIni), c.after) << c.name;
  }
}

TEST_F(SimIniTest, DeletingFromAMissingFileCreatesNothing) {
  EXPECT_TRUE(WritePrivateProfileStringA("a", "x", nullptr, kIni));
  EXPECT_FALSE(sim::Exists(kIni));
}

TEST_F(SimIniTest, ABareFileNameLiesInTheWindowsDirectory) {
  EXPECT_TRUE(WritePrivateProfileStringA("Boot", "Shell", "X", "system.ini"));
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\SYSTEM.INI"), "[Boot]\r\nShell=X\r\n");
  EXPECT_EQ(Get("boot", "shell", "none", "SYSTEM.INI"), "X");
}

TEST_F(SimIniTest, ReadsIgnoreCaseTrimBlanksAndFallBackToTheDefault) {
  sim::WriteFile(kIni, "[boot]\r\n shell =  Explorer.exe  \r\nquoted=\"a b\"\r\nempty=\r\n");
  EXPECT_EQ(Get("BOOT", "Shell"), "Explorer.exe");
  EXPECT_EQ(Get("boot", "quoted"), "a b");
  EXPECT_EQ(Get("boot", "empty"), "");
  EXPECT_EQ(Get("boot", "missing", "def  "), "def");  // trailing blanks of the default go
  EXPECT_EQ(Get("nosection", "shell"), "none");
  EXPECT_EQ(Get("boot", "shell", "none", "C:\\NOFILE.INI"), "none");

  char small[5];
  EXPECT_EQ(GetPrivateProfileStringA("boot", "shell", "", small, sizeof small, kIni), 4u);
  EXPECT_STREQ(small, "Expl");
}

TEST_F(SimIniTest, NullSectionOrKeyListsTheNames) {
  sim::WriteFile(kIni, "[a]\r\nx=1\r\ny=2\r\n[b]\r\n");
  char buffer[32];
  // Each name ends in a zero and the list in one more; the count leaves out the last.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, kIni);
  EXPECT_EQ(std::string(buffer, n + 1), std::string("a\0b\0\0", 5));
  n = GetPrivateProfileStringA("A", nullptr, "", buffer, sizeof buffer, kIni);
  EXPECT_EQ(std::string(buffer, n + 1), std::string("x\0y\0\0", 5));
}

TEST_F(SimIniTest, WritesFailWhenTheFileIsInUseOrItsFolderIsMissing) {
  sim::WriteFile(kIni, "[boot]\r\nshell=Explorer.exe\r\n");
  sim::SetInUse(kIni);
  EXPECT_FALSE(WritePrivateProfileStringA("boot", "shell", "X", kIni));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Get("boot", "shell"), "Explorer.exe");  // reads still work
  EXPECT_FALSE(WritePrivateProfileStringA("boot", "shell", "X", "C:\\NODIR\\X.INI"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
