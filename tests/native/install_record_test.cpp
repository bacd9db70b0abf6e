// The record an installation leaves beside its uninstaller.
#include <gtest/gtest.h>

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

// A change of the record stopped after any of its steps, on either family:
// the record reads as before or as changed, never as anything else, and the
// next change leaves no copy behind.
class InstallRecordKillTest : public SimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InstallRecordKillTest, AChangeStoppedAtAnyStepLeavesTheRecordAsItWasOrAsChanged) {
  for (uint64_t changes = 1;; ++changes) {
    sim::Config config;
    config.ntFamily = GetParam();
    StartWorld(config);
    QueryOsVersion();
    CreateDirectoryA(kDir.c_str(), nullptr);
    RecordCreatedFolder(kDir, "C:\\APPS");
    sim::KillAfterChanges(changes);
    bool killed = false;
    try {
      RecordTemporary(kDir, 1, "C:\\APPS\\~QM00000.TMP");
    } catch (const sim::ProcessKilled&) {
      killed = true;
      sim::EndProcess();
    }
    sim::KillAfterChanges(0);
    EXPECT_TRUE(IsInstallRecord(kDir)) << "after change " << changes;
    EXPECT_EQ(CreatedFolders(kDir), std::vector<std::string>{"C:\\APPS"}) << "after change " << changes;
    const std::vector<std::string> temporaries = RecordedTemporaries(kDir);
    EXPECT_TRUE(temporaries.empty() || temporaries == std::vector<std::string>{"C:\\APPS\\~QM00000.TMP"})
        << "after change " << changes;
    RecordCreatedFolder(kDir, "C:\\APPS\\SUB");
    EXPECT_EQ(CreatedFolders(kDir), (std::vector<std::string>{"C:\\APPS", "C:\\APPS\\SUB"}));
    EXPECT_TRUE(LeftRecordChange(kDir).empty()) << "the next change took the copy";
    if (!killed) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, InstallRecordKillTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("NtFamily") : std::string("Family95");
                         });

TEST_F(InstallRecordTest, AnotherFilesNameForTheCopyIsLeftAloneAndTheChangeMadeInPlace) {
  sim::WriteFile(JoinPath(kDir, InstallRecordChangeName), "the user's notes");
  RecordCreatedFolder(kDir, "C:\\APPS");
  EXPECT_EQ(CreatedFolders(kDir), std::vector<std::string>{"C:\\APPS"});
  EXPECT_EQ(sim::ReadFile(JoinPath(kDir, InstallRecordChangeName)), "the user's notes");
  EXPECT_TRUE(LeftRecordChange(kDir).empty());
}

}  // namespace
