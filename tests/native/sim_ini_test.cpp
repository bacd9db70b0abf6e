// The simulated INI calls with a file made in use by the test. The Windows
// rules of the calls are rows of tests/tables/ini_table.cpp, checked here
// and on the system (sim_tables_test.cpp).
#include <gtest/gtest.h>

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

TEST_F(SimIniTest, WritesFailWhileTheFileIsInUseButReadsWork) {
  sim::WriteFile(kIni, "[boot]\r\nshell=Explorer.exe\r\n");
  sim::SetInUse(kIni);
  EXPECT_FALSE(WritePrivateProfileStringA("boot", "shell", "X", kIni));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Get("boot", "shell"), "Explorer.exe");
  EXPECT_EQ(sim::ReadFile(kIni), "[boot]\r\nshell=Explorer.exe\r\n");
}

}  // namespace
