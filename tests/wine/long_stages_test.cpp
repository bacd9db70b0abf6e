// The two long stages of the real SETUP.EXE under Wine, on the demo
// distribution: the volumes joined from five disks (a wrong disk first), the
// product installed byte for byte, Cancel while decoding, and a reinstall
// with a product file in use whose replacements happen at the next start.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

using installer::ProductName;
using installer::VolumeName;
using installer::InsertDisks;
using installer::WaitingName;

// Each test stages the installer, plays the user's side through a driver script or the stagetime
// tool, and then reads the prefix to see what was left under this destination and in WININIT.INI.
// The tests differ in the staged layout: separate disks bring up the disk requests, while all
// volumes together let the script go from the agreement straight to the last stages.
const std::string Dest = installer::RootDestination;
// One escaped form serves both the script and the expected transcript, so the two agree on how the
// message is written.
const std::string WrongDisk = installer::Escaped(QM_MsgWrongDisk);

const std::string& LastStages = installer::DeclineGroupAndOptions;

class LongStagesWine : public WineTest {
 protected:
  // These checks are fatal, so a missing demo build ends the test here with its reason and the
  // body never starts the installer.
  void SetUp() override {
    WineTest::SetUp();
    ASSERT_TRUE(fs::exists(DemoDistDir() / "disk5" / VolumeName(5)))
        << "no 5-disk demo distribution in " << DemoDistDir() << ": build the demo-dist target";
    ASSERT_TRUE(fs::is_directory(DemoProductDir())) << "no demo product in " << DemoProductDir();
  }
};

TEST_F(LongStagesWine, FiveDisksWithAWrongDiskFirstInstallTheDemoProduct) {
  StageInstaller(Layout::Disks);
  // No step inserts a disk before the first OK, which is what brings up the wrong-disk box. The
  // installer then asks for disk 2 again, and InsertDisks takes over from that second request.
  std::string script = EnterDestinationAndAgree(Dest) +
                       "box \"" + ProductName + "\" IDOK \"Please Insert Disk number 2\"\n"
                       "box \"\" IDOK \"" +
                       WrongDisk + "\"\n";
  script += InsertDisks();
  script += LastStages;
  script += "waitexit 30000 0\n";
  const DriverRun run = Drive(script);
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  // The request for disk 2 is listed on both sides of the wrong-disk box: the ordered match needs
  // the installer to ask again, not merely to complain.
  EXPECT_TRUE(SawInOrder(run, {
                                  "owner of '" + ProductName + "': 'Please Stand By...' [#32770]",
                                  "box '" + ProductName + "' 'Please Insert Disk number 2' -> IDOK",
                                  "owner of '': 'Please Stand By...' [#32770]",
                                  std::string("box '' '") + WrongDisk + "' -> IDOK",
                                  "box '" + ProductName + "' 'Please Insert Disk number 2' -> IDOK",
                                  "box '" + ProductName + "' 'Please Insert Disk number 3' -> IDOK",
                                  "box '" + ProductName + "' 'Please Insert Disk number 4' -> IDOK",
                                  "box '" + ProductName + "' 'Please Insert Disk number 5' -> IDOK",
                                  "wait 'Program Group' -> shown [#32770]",
                                  "exit 0",
                              }));
  ExpectDemoProductInstalled(Dest);
  EXPECT_FALSE(ReadFile(Dest + "\\" QM_ArchiveName)) << "the archive is deleted after the extraction";
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n") << "nothing waits for a restart";
}

TEST_F(LongStagesWine, CancelWhileDecodingLeavesNothingBehind) {
  StageInstaller(Layout::AllVolumes);
  const std::string tool = StageTool("stagetime.exe");
  // Clicks Cancel 30 ms into the extraction, answers Yes, then the
  // termination message.
  const CommandResult result = Wine({tool, "cancel", "C:\\QMSETUP\\SETUP.EXE", Dest, "30"}, 300);
  // Two exit codes are involved: this one is the tool's own and must be 0, while the installer's,
  // 2, is read from the tool's output below.
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("cancel-box "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("cancel-end "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("box '" QM_MsgTerminated "'"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("exit 2"), std::string::npos) << "cancelled by the user: " << result.out;
  // The names come from the demo product's folder, so a file added to the product is covered
  // without a change here.
  for (const auto& entry : fs::directory_iterator(DemoProductDir())) {
    const std::string target = ProductTargetOf(entry.path().filename().string(), Dest);
    EXPECT_FALSE(ReadFile(target)) << target << " was split out after the Cancel";
  }
  EXPECT_FALSE(ReadFile(Dest + "\\" QM_ArchiveName)) << "the archive is deleted";
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n");
}

TEST_F(LongStagesWine, ReinstallWithAFileInUseIsCompletedAtTheNextStart) {
  StageInstaller(Layout::AllVolumes);
  const DriverRun first = Drive(EnterDestinationAndAgree(Dest) + LastStages + "waitexit 30000 0\n");
  ASSERT_EQ(first.exitCode, 0) << first.Transcript();
  ExpectDemoProductInstalled(Dest);

  // Mark the first installation's files, so that their replacement shows.
  const std::string mainExe = QM_MainExeName;
  // The marker texts differ from the product's bytes, so each later read tells whether the old or
  // the new file is under a name.
  WriteInPrefix(Dest + "\\" + mainExe, "the first installation's executable");
  WriteInPrefix(Dest + "\\QMHOOK.DLL", "the first installation's hook");
  WriteInPrefix(Dest + "\\DESKTOP.DTP", "the user's own desktop");
  // The hold spans the whole installation and is released only after the installer has exited, so
  // the DLL is free again by the restart.
  const DriverRun second = Drive("hold " + Dest + "\\QMHOOK.DLL\n" + EnterDestinationAndAgree(Dest) + LastStages +
                                 "waitexit 30000 0\n"
                                 "release " + Dest + "\\QMHOOK.DLL\n");
  ASSERT_EQ(second.exitCode, 0) << second.Transcript();
  const fs::path product = DemoProductDir();
  EXPECT_EQ(ReadFile(Dest + "\\" + mainExe), "the first installation's executable");
  // Comparing inside EXPECT_TRUE keeps a binary's bytes out of the failure message; an absent file
  // compares unequal and fails too.
  EXPECT_TRUE(ReadFile(Dest + "\\" + WaitingName(mainExe)) == ReadAll(product / mainExe));
  EXPECT_EQ(ReadFile(Dest + "\\QMHOOK.DLL"), "the first installation's hook");
  EXPECT_TRUE(ReadFile(Dest + "\\QMHOOK.$$$") == ReadAll(product / "QMHOOK.DLL"));
  EXPECT_EQ(ReadFile(Dest + "\\DESKTOP.DTP"), "the user's own desktop") << "an existing .DTP is kept";
  // A missing list becomes an empty string, so the searches below fail with a message. Each entry
  // reads target=waiting file, as in QMHOOK.DLL=QMHOOK.$$$ with both paths in full.
  const std::string list = Upper(ReadFile("C:\\windows\\WININIT.INI").value_or(""));
  EXPECT_NE(list.find(Upper(Dest + "\\" + mainExe + "=" + Dest + "\\" + WaitingName(mainExe) + "\r\n")),
            std::string::npos)
      << list;
  EXPECT_NE(list.find(Dest + "\\QMHOOK.DLL=" + Dest + "\\QMHOOK.$$$\r\n"), std::string::npos) << list;

  const CommandResult restart = Wine({"wineboot", "--restart"}, 300);
  ASSERT_EQ(restart.exitCode, 0) << restart.err;
  // DESKTOP.DTP is passed as the exception because it still holds the user's text, not the
  // product's bytes.
  ExpectDemoProductInstalled(Dest, {"DESKTOP.DTP"});
  EXPECT_FALSE(ReadFile(Dest + "\\" + WaitingName(mainExe))) << "renamed onto the main executable";
  EXPECT_FALSE(ReadFile(Dest + "\\QMHOOK.$$$")) << "renamed onto QMHOOK.DLL";
}

}  // namespace
