#include "setup/rename_list.h"

#include "sim_fixture.h"

namespace {

const char* const kWinInit = "C:\\WINDOWS\\WININIT.INI";

class RenameListTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    WindowsDir = "C:\\WINDOWS";
  }
  std::string WinInit() { return sim::ReadFile(kWinInit).value_or("<missing>"); }
};

TEST_F(RenameListTest, ARunWithNothingToReplaceWritesTheHeaderAlone) {
  OpenRenameList();
  CloseRenameList();
  EXPECT_EQ(WinInit(), "[Rename]\r\n");
}

TEST_F(RenameListTest, LinesFollowTheHeaderInCallOrderWithCrLf) {
  OpenRenameList();
  EXPECT_TRUE(AddRename("C:\\PROGRA~1\\QUELMAR\\QUELMR.EXE", "C:\\PROGRA~1\\QUELMAR\\QUELMR.$$$"));
  EXPECT_TRUE(AddRename("C:\\WINDOWS\\Quelmr.Reg", "C:\\PROGRA~1\\QUELMAR\\QUELMR1.REG"));
  CloseRenameList();
  EXPECT_EQ(WinInit(),
            "[Rename]\r\n"
            "C:\\PROGRA~1\\QUELMAR\\QUELMR.EXE=C:\\PROGRA~1\\QUELMAR\\QUELMR.$$$\r\n"
            "C:\\WINDOWS\\Quelmr.Reg=C:\\PROGRA~1\\QUELMAR\\QUELMR1.REG\r\n");
}

TEST_F(RenameListTest, AnExistingListKeepsEveryLineAndGetsOurSectionAfterIt) {
  struct Case { const char* before; const char* after; };
  const Case cases[] = {
      {"[Rename]\r\nNUL=C:\\OLD.TMP\r\n", "[Rename]\r\nNUL=C:\\OLD.TMP\r\n[Rename]\r\nA=B\r\n"},
      {"[Rename]\r\nNUL=C:\\OLD.TMP", "[Rename]\r\nNUL=C:\\OLD.TMP\r\n[Rename]\r\nA=B\r\n"},
      {"", "[Rename]\r\nA=B\r\n"},
  };
  for (const Case& c : cases) {
    sim::WriteFile(kWinInit, c.before);
    OpenRenameList();
    AddRename("A", "B");
    CloseRenameList();
    EXPECT_EQ(WinInit(), c.after) << "before: " << c.before;
  }
}

TEST_F(RenameListTest, WithdrawingASourceRemovesItsLinesOnly) {
  sim::WriteFile(kWinInit, "[Rename]\r\nX=Y\r\n");
  OpenRenameList();
  AddRename("C:\\Q\\QUELMR.EXE", "C:\\Q\\QUELMR.$$$");
  AddRename("C:\\Q\\A.DLL", "C:\\Q\\A.$$$");
  WithdrawRename("c:\\q\\quelmr.$$$");
  CloseRenameList();
  EXPECT_EQ(WinInit(), "[Rename]\r\nX=Y\r\n[Rename]\r\nC:\\Q\\A.DLL=C:\\Q\\A.$$$\r\n");
}

TEST_F(RenameListTest, OnTheNtFamilyStandingLinesAreAlsoRegisteredAsDelayedMoves) {
  OpenRenameList();
  AddRename("C:\\Q\\QUELMR.EXE", "C:\\Q\\QUELMR.$$$");
  AddRename("C:\\Q\\A.DLL", "C:\\Q\\A.$$$");
  WithdrawRename("C:\\Q\\A.$$$");
  EXPECT_TRUE(sim::PendingMoves().empty()) << "nothing is registered before the list is closed";
  CloseRenameList();
  ASSERT_EQ(sim::PendingMoves().size(), 1u);
  EXPECT_EQ(sim::PendingMoves()[0].source, "C:\\Q\\QUELMR.$$$");
  EXPECT_EQ(sim::PendingMoves()[0].target, "C:\\Q\\QUELMR.EXE");
  EXPECT_EQ(sim::PendingMoves()[0].flags, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
}

TEST_F(RenameListTest, OnThe95FamilyOnlyTheListFileCarriesTheLines) {
  sim::Config config;
  config.ntFamily = false;
  StartWorld(config);
  WindowsDir = "C:\\WINDOWS";
  OpenRenameList();
  AddRename("C:\\Q\\QUELMR.EXE", "C:\\Q\\QUELMR.$$$");
  CloseRenameList();
  EXPECT_TRUE(sim::PendingMoves().empty());
  EXPECT_EQ(WinInit(), "[Rename]\r\nC:\\Q\\QUELMR.EXE=C:\\Q\\QUELMR.$$$\r\n");
}

TEST_F(RenameListTest, ClosingTwiceChangesNothingAndLaterLinesAreRefused) {
  OpenRenameList();
  AddRename("A", "B");
  CloseRenameList();
  CloseRenameList();
  EXPECT_FALSE(AddRename("C", "D"));
  EXPECT_EQ(WinInit(), "[Rename]\r\nA=B\r\n");
}

TEST_F(RenameListTest, AListThatCannotBeCreatedRefusesLinesSilently) {
  sim::SetInUse(kWinInit);
  OpenRenameList();
  EXPECT_FALSE(RenameListOpen());
  EXPECT_FALSE(AddRename("A", "B"));
  CloseRenameList();
}

TEST_F(RenameListTest, WithoutAWindowsDirectoryTheListLiesInTheCurrentDirectory) {
  WindowsDir = "";
  OpenRenameList();
  CloseRenameList();
  EXPECT_EQ(sim::ReadFile("C:\\WinInit.Ini").value_or("<missing>"), "[Rename]\r\n");
}

}  // namespace
