#include "setup/rename_list.h"

#include "setup/stand_ins.h"
#include "sim_fixture.h"

namespace {

const char* const kWinInit = "C:\\WINDOWS\\WININIT.INI";

// Gives each test a Windows directory and three source files. WindowsDir is a global that decides
// where the list lies, so it has to match kWinInit.
class RenameListTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    WindowsDir = "C:\\WINDOWS";
    // AddRename refuses a line whose source is missing, so the sources that the tests name have to
    // exist.
    for (const char* source : {"C:\\Q\\QUELMR.$$$", "C:\\Q\\A.$$$", "C:\\B"}) sim::WriteFile(source, "new");
  }
  // The substitute text tells a list that was never written from one that is empty.
  std::string WinInit() { return sim::ReadFile(kWinInit).value_or("<missing>"); }

  // A fresh, empty machine of the NT family (`nt`) or the 95 family.
  void StartFamily(bool nt) {
    // The files from SetUp are not on the new machine; a test that calls this has to write its own
    // sources.
    sim::Config config;
    config.ntFamily = nt;
    StartWorld(config);
    WindowsDir = "C:\\WINDOWS";
  }
};

TEST_F(RenameListTest, ARunWithNothingToReplaceWritesTheHeaderAlone) {
  OpenRenameList();
  CloseRenameList();
  EXPECT_EQ(WinInit(), "[Rename]\r\n");
}

TEST_F(RenameListTest, LinesFollowTheHeaderInCallOrderWithCrLf) {
  OpenRenameList();
  EXPECT_TRUE(AddRename("C:\\Q\\QUELMR.EXE", "C:\\Q\\QUELMR.$$$"));
  EXPECT_TRUE(AddRename("C:\\WINDOWS\\Quelmr.Reg", "C:\\Q\\A.$$$"));
  CloseRenameList();
  EXPECT_EQ(WinInit(),
            "[Rename]\r\n"
            "C:\\Q\\QUELMR.EXE=C:\\Q\\QUELMR.$$$\r\n"
            "C:\\WINDOWS\\Quelmr.Reg=C:\\Q\\A.$$$\r\n");
}

TEST_F(RenameListTest, AnExistingListKeepsEveryLineAndOurLinesEndItsFirstRenameSection) {
  struct Case { const char* before; const char* after; };
  // In turn: an empty file gets a header; a last line without an ending is completed first; lines
  // ending in a bare LF keep it while the new one gets CR LF; the header matches in any case, and
  // the new line goes before the blank line that closes the first section; a file without the
  // section gets one at its end.
  const Case cases[] = {
      {"", "[Rename]\r\nC:\\A=C:\\B\r\n"},
      {"[Rename]\r\nNUL=C:\\OLD.TMP\r\n", "[Rename]\r\nNUL=C:\\OLD.TMP\r\nC:\\A=C:\\B\r\n"},
      {"[Rename]\r\nNUL=C:\\OLD.TMP", "[Rename]\r\nNUL=C:\\OLD.TMP\r\nC:\\A=C:\\B\r\n"},
      {"[Rename]\nNUL=C:\\OLD.TMP\n", "[Rename]\nNUL=C:\\OLD.TMP\nC:\\A=C:\\B\r\n"},
      {"[rename]\r\nNUL=C:\\OLD.TMP\r\n\r\n[CombineVxDs]\r\nx=y\r\n[Rename]\r\nNUL=C:\\T2\r\n",
       "[rename]\r\nNUL=C:\\OLD.TMP\r\nC:\\A=C:\\B\r\n\r\n[CombineVxDs]\r\nx=y\r\n[Rename]\r\nNUL=C:\\T2\r\n"},
      {"[CombineVxDs]\r\nx=y", "[CombineVxDs]\r\nx=y\r\n[Rename]\r\nC:\\A=C:\\B\r\n"},
  };
  for (const Case& c : cases) {
    sim::WriteFile(kWinInit, c.before);
    OpenRenameList();
    EXPECT_TRUE(AddRename("C:\\A", "C:\\B"));
    CloseRenameList();
    EXPECT_EQ(WinInit(), c.after) << "before: " << c.before;
  }
}

TEST_F(RenameListTest, ALineForATargetWithdrawsEveryEarlierLineForThatTargetAndItsStandIn) {
  sim::WriteFile("C:\\Q\\A.$01", "an earlier run's stand-in");
  sim::WriteFile("C:\\Q\\A.$02", "this run's stand-in");
  sim::WriteFile(kWinInit, "[Rename]\r\nC:\\Q\\A.DLL=C:\\Q\\A.$01\r\n");
  OpenRenameList();
  EXPECT_TRUE(AddRename("C:\\Q\\A.DLL", "C:\\Q\\A.$02"));
  CloseRenameList();
  EXPECT_EQ(WinInit(), "[Rename]\r\nC:\\Q\\A.DLL=C:\\Q\\A.$02\r\n");
  EXPECT_FALSE(sim::Exists("C:\\Q\\A.$01"));
  EXPECT_TRUE(sim::Exists("C:\\Q\\A.$02"));
}

TEST_F(RenameListTest, ALineForATargetWithdrawsEveryEarlierLineForThatTarget) {
  // Two earlier runs that were never followed by a restart, one of which
  // named the executable by its long path.
  sim::WriteFile("C:\\Program Files\\Quelmar\\Quelmr.Exe", "old");
  sim::WriteFile("C:\\Program Files\\Quelmar\\Quelmr.$$$", "new");
  sim::WriteFile(kWinInit,
                 "[Rename]\r\n"
                 "C:\\PROGRA~1\\QUELMAR\\QUELMR.EXE=C:\\PROGRA~1\\QUELMAR\\QUELMR.$$$\r\n"
                 "C:\\X.DLL=C:\\X.NEW\r\n"
                 "[Rename]\r\n"
                 "C:\\Program Files\\Quelmar\\Quelmr.Exe=C:\\PROGRA~1\\QUELMAR\\QUELMR.$$$\r\n");
  OpenRenameList();
  EXPECT_TRUE(AddRename("C:\\PROGRA~1\\QUELMAR\\Quelmr.Exe", "C:\\PROGRA~1\\QUELMAR\\Quelmr.$$$"));
  CloseRenameList();
  // Both earlier lines are gone, also the one in the second section, whose header stays although
  // nothing is left below it. The line for X.DLL has another target and is kept.
  EXPECT_EQ(WinInit(),
            "[Rename]\r\n"
            "C:\\X.DLL=C:\\X.NEW\r\n"
            "C:\\PROGRA~1\\QUELMAR\\Quelmr.Exe=C:\\PROGRA~1\\QUELMAR\\Quelmr.$$$\r\n"
            "[Rename]\r\n");
}

TEST_F(RenameListTest, WithdrawingASourceRemovesEveryLineNamingItWhicheverRunWroteIt) {
  sim::WriteFile(kWinInit, "[Rename]\r\nX=Y\r\nC:\\Q\\QUELMR.EXE=C:\\Q\\QUELMR.$$$\r\n");
  OpenRenameList();
  AddRename("C:\\Q\\A.DLL", "C:\\Q\\A.$$$");
  // Matches the part after the equals sign, without regard to case. The line was already in the
  // file before this run, and X=Y is not touched.
  WithdrawRename("c:\\q\\quelmr.$$$");
  CloseRenameList();
  EXPECT_EQ(WinInit(), "[Rename]\r\nX=Y\r\nC:\\Q\\A.DLL=C:\\Q\\A.$$$\r\n");
}

TEST_F(RenameListTest, ALineWhoseSourceIsMissingIsNotWritten) {
  OpenRenameList();
  EXPECT_FALSE(AddRename("C:\\Q\\GONE.DLL", "C:\\Q\\GONE.$$$"));
  CloseRenameList();
  EXPECT_EQ(WinInit(), "[Rename]\r\n");
}

// Neither form of replacement can move a file from one drive to another at the restart, so the
// copying has to be done when the line is added.
TEST_F(RenameListTest, ASourceOnAnotherDriveIsCopiedBesideTheTargetAndTheCopyIsScheduled) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    StartFamily(nt);
    sim::WriteFile("C:\\WINDOWS\\Quelmr.Reg", "the old script");
    sim::WriteFile("D:\\QUELMAR\\Quelmr1.Reg", "the new script");
    OpenRenameList();
    EXPECT_TRUE(AddRename("C:\\WINDOWS\\Quelmr.Reg", "D:\\QUELMAR\\QUELMR1.REG"));
    CloseRenameList();
    // The copy takes the target's name with the extension $$$, so Quelmr.Reg gives Quelmr.$$$, and
    // the line names the copy instead of the file on D.
    EXPECT_EQ(WinInit(), "[Rename]\r\nC:\\WINDOWS\\Quelmr.Reg=C:\\WINDOWS\\Quelmr.$$$\r\n");
    EXPECT_EQ(StandInsWritten(), std::vector<std::string>{"C:\\WINDOWS\\Quelmr.$$$"});
    if (nt) {
      ASSERT_EQ(sim::PendingMoves().size(), 1u);
      EXPECT_EQ(sim::PendingMoves()[0].source, "C:\\WINDOWS\\Quelmr.$$$");
    }
    sim::Restart();
    EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\Quelmr.Reg"), "the new script");
    EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\Quelmr.$$$"));
  }
}

TEST_F(RenameListTest, ACopyAcrossDrivesThatFailsSchedulesNothing) {
  sim::WriteFile("D:\\QUELMAR\\Quelmr1.Reg", "the new script");
  OpenRenameList();
  // Three bytes can't hold the 14 of the new script. The space is cut only after the list is open,
  // because the 10 bytes of its header would not fit either.
  sim::SetFreeSpace('C', 3);
  EXPECT_FALSE(AddRename("C:\\WINDOWS\\Quelmr.Reg", "D:\\QUELMAR\\QUELMR1.REG"));
  CloseRenameList();
  EXPECT_EQ(WinInit(), "[Rename]\r\n");
  EXPECT_TRUE(StandInsWritten().empty());
  EXPECT_TRUE(sim::PendingMoves().empty());
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\~QM00000.TMP")) << "no temporary is left";
}

// Both forms of a replacement exist from the moment its line is added: a
// run that never reaches its end (killed at the last prompt, or Windows
// restarted meanwhile) leaves nothing that only one family would carry out.
TEST_F(RenameListTest, OnTheNtFamilyEachLineIsRegisteredAsADelayedMoveAsItIsAdded) {
  // The line of an earlier run stays in the list but is not registered again, so exactly one
  // pending move is expected below.
  sim::WriteFile(kWinInit, "[Rename]\r\nC:\\OTHER.DLL=C:\\B\r\n");
  OpenRenameList();
  AddRename("C:\\Q\\QUELMR.EXE", "C:\\Q\\QUELMR.$$$");
  ASSERT_EQ(sim::PendingMoves().size(), 1u) << "registered before the list is closed";
  EXPECT_EQ(sim::PendingMoves()[0].source, "C:\\Q\\QUELMR.$$$");
  EXPECT_EQ(sim::PendingMoves()[0].target, "C:\\Q\\QUELMR.EXE");
  EXPECT_EQ(sim::PendingMoves()[0].flags, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
  EXPECT_EQ(WinInit(), "[Rename]\r\nC:\\OTHER.DLL=C:\\B\r\nC:\\Q\\QUELMR.EXE=C:\\Q\\QUELMR.$$$\r\n")
      << "the line is on disk as well";
  CloseRenameList();
  EXPECT_EQ(sim::PendingMoves().size(), 1u) << "closing adds nothing";
}

// A target written in place directly: every line for it goes, and so does
// each line's stand-in, so that a delayed move registered for it finds no
// source at the restart. Both families end with the direct version.
TEST_F(RenameListTest, WithdrawingATargetRemovesItsLinesAndTheirStandIns) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    StartFamily(nt);
    sim::WriteFile("C:\\Q\\README.TXT", "in use at the first run");
    sim::WriteFile("C:\\Q\\README.$$$", "the first run's version");
    OpenRenameList();
    AddRename("C:\\Q\\README.TXT", "C:\\Q\\README.$$$");
    CloseRenameList();
    sim::WriteFile("C:\\Q\\README.TXT", "written directly by the second run");
    // Opened a second time, so the line to withdraw comes from the file and not from this run's
    // own additions.
    OpenRenameList();
    WithdrawRenamesFor("c:\\q\\readme.txt");
    CloseRenameList();
    EXPECT_EQ(WinInit(), "[Rename]\r\n");
    EXPECT_FALSE(sim::Exists("C:\\Q\\README.$$$"));
    sim::Restart();
    EXPECT_EQ(sim::ReadFile("C:\\Q\\README.TXT"), "written directly by the second run");
  }
}

// A removal left deletions for the restart (a "NUL" line and, on the NT
// family, a delayed deletion); a file written again before that restart, in
// place or by a line of its own, withdraws the deletions of that file only.
TEST_F(RenameListTest, AFileWrittenAgainWithdrawsThePendingDeletionsOfItAlone) {
  struct Case {
    const char* name;
    bool nt;
    bool byLine;  // written by a line of its own (in use), else in place
  };
  const Case cases[] = {{"NT family, in place", true, false}, {"NT family, by a line", true, true},
                        {"95 family, in place", false, false}, {"95 family, by a line", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartFamily(c.nt);
    sim::WriteFile("C:\\Q\\UNINSTAL.EXE", "the removal's uninstaller");
    sim::WriteFile("C:\\Q\\OTHER.DLL", "another file the removal takes");
    OpenRenameList();
    ASSERT_TRUE(AddDeletion("C:\\Q\\UNINSTAL.EXE"));
    ASSERT_TRUE(AddDeletion("C:\\Q\\OTHER.DLL"));
    CloseRenameList();

    OpenRenameList();
    if (c.byLine) {
      sim::WriteFile("C:\\Q\\UNINSTAL.$$$", "the new uninstaller");
      ASSERT_TRUE(AddRename("C:\\Q\\UNINSTAL.EXE", "C:\\Q\\UNINSTAL.$$$"));
    } else {
      sim::WriteFile("C:\\Q\\UNINSTAL.EXE", "the new uninstaller");
      WithdrawRenamesFor("c:\\q\\uninstal.exe");
    }
    CloseRenameList();
    EXPECT_EQ(WinInit(), std::string("[Rename]\r\nNUL=C:\\Q\\OTHER.DLL\r\n") +
                             (c.byLine ? "C:\\Q\\UNINSTAL.EXE=C:\\Q\\UNINSTAL.$$$\r\n" : ""));
    if (c.nt) {
      ASSERT_EQ(sim::PendingMoves().size(), c.byLine ? 2u : 1u);
      EXPECT_EQ(sim::PendingMoves()[0].source, "C:\\Q\\OTHER.DLL");
      EXPECT_EQ(sim::PendingMoves()[0].target, "");
    }
    sim::Restart();
    EXPECT_EQ(sim::ReadFile("C:\\Q\\UNINSTAL.EXE"), "the new uninstaller");
    EXPECT_FALSE(sim::Exists("C:\\Q\\OTHER.DLL"));
  }
}

// A Windows drive too full for the line: the list stays as it was, never
// ending in a line cut short, and nothing waits for the restart.
TEST_F(RenameListTest, ALineThatDoesNotFitLeavesTheListAsItWas) {
  const std::string before = "[Rename]\r\nC:\\OTHER.DLL=C:\\B\r\n";
  sim::WriteFile(kWinInit, before);
  OpenRenameList();
  sim::SetFreeSpace('C', 0);
  EXPECT_FALSE(AddRename("C:\\Q\\QUELMR.EXE", "C:\\Q\\QUELMR.$$$"));
  EXPECT_FALSE(AddDeletion("C:\\Q\\A.$$$"));
  CloseRenameList();
  EXPECT_EQ(WinInit(), before);
  EXPECT_TRUE(sim::PendingMoves().empty());
}

TEST_F(RenameListTest, OnThe95FamilyOnlyTheListFileCarriesTheLines) {
  sim::Config config;
  config.ntFamily = false;
  StartWorld(config);
  WindowsDir = "C:\\WINDOWS";
  // The machine was started anew above, so the source has to be written again before AddRename
  // will accept it.
  sim::WriteFile("C:\\Q\\QUELMR.$$$", "new");
  OpenRenameList();
  AddRename("C:\\Q\\QUELMR.EXE", "C:\\Q\\QUELMR.$$$");
  CloseRenameList();
  EXPECT_TRUE(sim::PendingMoves().empty());
  EXPECT_EQ(WinInit(), "[Rename]\r\nC:\\Q\\QUELMR.EXE=C:\\Q\\QUELMR.$$$\r\n");
}

TEST_F(RenameListTest, ClosingTwiceChangesNothingAndLaterLinesAreRefused) {
  OpenRenameList();
  AddRename("C:\\A", "C:\\B");
  CloseRenameList();
  CloseRenameList();
  // The source C:\B exists, so it is the closed list alone that refuses the line.
  EXPECT_FALSE(AddRename("C:\\C", "C:\\B"));
  EXPECT_EQ(WinInit(), "[Rename]\r\nC:\\A=C:\\B\r\n");
}

TEST_F(RenameListTest, AListThatCannotBeCreatedRefusesLinesSilently) {
  // A file in use can't be opened for writing, so the list never opens; adding then returns false
  // and closing has to do nothing.
  sim::SetInUse(kWinInit);
  OpenRenameList();
  EXPECT_FALSE(RenameListOpen());
  EXPECT_FALSE(AddRename("C:\\A", "C:\\B"));
  CloseRenameList();
}

TEST_F(RenameListTest, WithoutAWindowsDirectoryTheListLiesInTheCurrentDirectory) {
  WindowsDir = "";
  OpenRenameList();
  CloseRenameList();
  // The simulated current directory is the root of C, so an empty directory must not end up as a
  // path to some other place.
  EXPECT_EQ(sim::ReadFile("C:\\WinInit.Ini").value_or("<missing>"), "[Rename]\r\n");
}

}  // namespace
