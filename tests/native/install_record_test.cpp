// The record an installation leaves beside its uninstaller.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "platform/win.h"
#include "integration/completion_steps.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/state.h"
#include "sim_fixture.h"

namespace {

const std::string kDir = "C:\\APPS";

// The record lies in the installation's folder, which exists by then.
class InstallRecordTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    CreateDirectoryA(kDir.c_str(), nullptr);
  }
};

TEST_F(InstallRecordTest, KeptFilesComeBackInOrderAndAReKeptFileReplacesItsLine) {
  EXPECT_TRUE(KeptFiles(kDir).empty());
  RecordKeptFile(kDir, {"C:\\APPS\\README.TXT", "C:\\APPS\\README.TXT.KEPT"});
  RecordKeptFile(kDir, {"C:\\WINDOWS\\HELP\\QUELMAR.HLP", "C:\\WINDOWS\\HELP\\QUELMAR.HLP.KEPT"});
  RecordKeptFile(kDir, {"c:\\apps\\readme.txt", "C:\\APPS\\README.TXT.KEPT2"});
  const std::vector<KeptFile> kept = KeptFiles(kDir);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].target, "c:\\apps\\readme.txt");
  EXPECT_EQ(kept[0].copy, "C:\\APPS\\README.TXT.KEPT2");
  EXPECT_EQ(kept[1].target, "C:\\WINDOWS\\HELP\\QUELMAR.HLP");
  EXPECT_TRUE(sim::Exists(InstallRecordPath(kDir)));
}

TEST_F(InstallRecordTest, MalformedKeptLinesAreSkipped) {
  sim::WriteFile(InstallRecordPath(kDir), "[Kept]\r\n1=C:\\APPS\\A.TXT\r\n2=|C:\\B\r\n3=C:\\C|C:\\C.KEPT\r\n");
  const std::vector<KeptFile> kept = KeptFiles(kDir);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].copy, "C:\\C.KEPT");
}

// The main executable's CRC is written as eight upper-case hex digits and
// read back in either case; a line of any other form is skipped.
TEST_F(InstallRecordTest, MainExecutableLinesComeBackAndMalformedOnesAreSkipped) {
  RecordMainExecutable(kDir, 0x0BF43926u, 9);
  RecordMainExecutable(kDir, 0x0BF43926u, 9);  // stated already: no second line
  const std::string record = sim::ReadFile(InstallRecordPath(kDir)).value_or("");
  EXPECT_NE(record.find("1=0BF43926 9\r\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("2="), std::string::npos) << record;

  sim::WriteFile(InstallRecordPath(kDir),
                 "[MainExecutable]\r\n1=cbf43926 12\r\n2=CBF4392 9\r\n3=CBF4392G 9\r\n4=CBF43926 9x\r\n"
                 "5=CBF43926\r\n6=FFFFFFFF 4294967296\r\n");
  const std::vector<RecordedDigest> digests = RecordedMainExecutables(kDir);
  ASSERT_EQ(digests.size(), 2u);
  EXPECT_EQ(digests[0].crc, 0xCBF43926u);
  EXPECT_EQ(digests[0].size, 12u);
  EXPECT_EQ(digests[1].crc, 0xFFFFFFFFu);
  EXPECT_EQ(digests[1].size, 4294967296u);
}

TEST_F(InstallRecordTest, CreatedFoldersAreRecordedOnce) {
  RecordCreatedFolder(kDir, "C:\\Programme");
  RecordCreatedFolder(kDir, "C:\\Programme\\\xDC" "ber Quelmar");
  RecordCreatedFolder(kDir, "c:\\PROGRAMME");
  EXPECT_EQ(CreatedFolders(kDir), (std::vector<std::string>{"C:\\Programme", "C:\\Programme\\\xDC" "ber Quelmar"}));
}

TEST_F(InstallRecordTest, KeptCopyPathSkipsNamesOnDisk) {
  EXPECT_EQ(KeptCopyPath("C:\\APPS\\README.TXT"), "C:\\APPS\\README.TXT.KEPT");
  sim::WriteFile("C:\\APPS\\README.TXT.KEPT", "the user's");
  sim::WriteFile("C:\\APPS\\README.TXT.KEPT2", "the user's");
  EXPECT_EQ(KeptCopyPath("C:\\APPS\\README.TXT"), "C:\\APPS\\README.TXT.KEPT3");
}

// The earlier system values come back as they were written, quotes and
// blanks included, beside the other sections; a new one replaces the old.
TEST_F(InstallRecordTest, PreviousValuesComeBackAsWrittenAndTheFileStaysARecord) {
  EXPECT_EQ(PreviousValue(kDir, PreviousShell), std::nullopt);
  RecordCreatedFolder(kDir, "C:\\APPS");
  const std::string shells[] = {"Explorer.exe", "\"C:\\My Tools\\Desk Top.exe\" /quiet", "'single'",
                                "\"C:\\Quoted Only.exe\""};
  for (const std::string& shell : shells) {
    RecordPreviousValue(kDir, PreviousShell, shell);
    EXPECT_EQ(PreviousValue(kDir, PreviousShell), shell);
  }
  EXPECT_EQ(PreviousValue(kDir, PreviousTaskman), std::nullopt);
  RecordPreviousValue(kDir, PreviousTaskman, "C:\\TOOLS\\PROCVIEW.EXE");
  EXPECT_EQ(PreviousValue(kDir, PreviousTaskman), "C:\\TOOLS\\PROCVIEW.EXE");
  EXPECT_EQ(CreatedFolders(kDir), std::vector<std::string>{"C:\\APPS"});
  EXPECT_TRUE(IsInstallRecord(kDir));
}

// A removal before whose restart an installation writes the record again:
// the record's pending deletion goes, so that the restart leaves it.
TEST_F(InstallRecordTest, WritingTheRecordWithdrawsItsPendingDeletion) {
  WindowsDir = "C:\\WINDOWS";
  RecordCreatedFolder(kDir, "C:\\APPS");
  OpenRenameList();
  ASSERT_TRUE(AddDeletion(InstallRecordPath(kDir)));
  CloseRenameList();

  OpenRenameList();
  RecordCreatedFolder(kDir, "C:\\APPS\\SUB");
  CloseRenameList();
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n");
  EXPECT_TRUE(sim::PendingMoves().empty());
  sim::Restart();
  EXPECT_EQ(CreatedFolders(kDir), (std::vector<std::string>{"C:\\APPS", "C:\\APPS\\SUB"}));
}

}  // namespace

namespace {

// A change of the record stopped after any of its steps, on either family,
// and on the NT family also in the middle of the copy or of the copy's
// change (which the system leaves empty): the record reads as before or as
// changed, never as anything else, and the next change leaves no copy
// behind. (The 95 family, which has no move that replaces a file, makes the
// change in place at its end: stopped in the middle of that, the record is
// what the system leaves.)
class InstallRecordKillTest : public SimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InstallRecordKillTest, AChangeStoppedAtAnyStepLeavesTheRecordAsItWasOrAsChanged) {
  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<bool()> made;
  };
  const Change changes[] = {
      {"a temporary listed", [] { RecordTemporary(kDir, 1, "C:\\APPS\\~QM00000.TMP"); },
       [] { return RecordedTemporaries(kDir) == std::vector<std::string>{"C:\\APPS\\~QM00000.TMP"}; }},
      {"a system value kept", [] { RecordPreviousValue(kDir, PreviousShell, "Explorer.exe"); },
       [] { return PreviousValue(kDir, PreviousShell) == std::optional<std::string>("Explorer.exe"); }},
  };
  std::vector<void (*)(uint64_t)> kills = {sim::KillAfterChanges};
  if (GetParam()) kills.push_back(sim::KillInsideChange);
  for (const Change& change : changes) {
    for (void (*const kill)(uint64_t) : kills) {
      for (uint64_t changes = 1;; ++changes) {
        SCOPED_TRACE(std::string(change.what) + (kill == sim::KillAfterChanges ? ", after" : ", inside") +
                     " change " + std::to_string(changes));
        sim::Config config;
        config.ntFamily = GetParam();
        StartWorld(config);
        QueryOsVersion();
        CreateDirectoryA(kDir.c_str(), nullptr);
        RecordCreatedFolder(kDir, "C:\\APPS");
        kill(changes);
        bool killed = false;
        try {
          change.make();
        } catch (const sim::ProcessKilled&) {
          killed = true;
          sim::EndProcess();
        }
        sim::KillAfterChanges(0);
        EXPECT_TRUE(IsInstallRecord(kDir));
        EXPECT_EQ(CreatedFolders(kDir), std::vector<std::string>{"C:\\APPS"});
        EXPECT_TRUE(killed || change.made());
        EXPECT_TRUE(RecordedTemporaries(kDir).empty() || change.made());
        EXPECT_TRUE(!PreviousValue(kDir, PreviousShell) || change.made());
        RecordCreatedFolder(kDir, "C:\\APPS\\SUB");
        EXPECT_EQ(CreatedFolders(kDir), (std::vector<std::string>{"C:\\APPS", "C:\\APPS\\SUB"}));
        EXPECT_FALSE(sim::Exists(JoinPath(kDir, InstallRecordChangeName))) << "the next change took the copy";
        if (!killed || HasFailure()) break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, InstallRecordKillTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("NtFamily") : std::string("Family95");
                         });

// What a stopped change left under the copy's name goes with the next
// change when it is provably ours: empty, as the system leaves a copy or a
// change it had only begun, a record of ours, or the first bytes of the
// record. Anything else is another program's file: it stays, and the change
// is made in place.
TEST_F(InstallRecordTest, ALeftCopyGoesWithTheNextChangeOnlyWhenItIsProvablyOurs) {
  struct Case {
    const char* what;
    std::string left;
    bool ours;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"a record of ours", "[Kept]\r\n1=C:\\APPS\\A.TXT|C:\\APPS\\A.TXT.KEPT\r\n", true},
      {"the record's first bytes", "[Fold", true},
      {"another program's text", "the user's notes", false},
      {"the record and more of another program's",
       "[Folders]\r\n1=C:\\APPS\r\n[Settings]\r\nColour=Blue\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    CreateDirectoryA(kDir.c_str(), nullptr);
    RecordCreatedFolder(kDir, "C:\\APPS");
    const std::string left = JoinPath(kDir, InstallRecordChangeName);
    sim::WriteFile(left, c.left);
    EXPECT_EQ(LeftRecordChange(kDir), c.ours ? left : "");
    RecordCreatedFolder(kDir, "C:\\APPS\\SUB");
    EXPECT_EQ(CreatedFolders(kDir), (std::vector<std::string>{"C:\\APPS", "C:\\APPS\\SUB"}));
    EXPECT_EQ(sim::ReadFile(left), c.ours ? std::nullopt : std::optional<std::string>(c.left));
  }
}

TEST_F(InstallRecordTest, AnotherFilesNameForTheCopyIsLeftAloneAndTheChangeMadeInPlace) {
  sim::WriteFile(JoinPath(kDir, InstallRecordChangeName), "the user's notes");
  RecordCreatedFolder(kDir, "C:\\APPS");
  EXPECT_EQ(CreatedFolders(kDir), std::vector<std::string>{"C:\\APPS"});
  EXPECT_EQ(sim::ReadFile(JoinPath(kDir, InstallRecordChangeName)), "the user's notes");
  EXPECT_TRUE(LeftRecordChange(kDir).empty());
}

}  // namespace
