// The product's shortcut, written through the shell link object.
#include "integration/shortcut.h"

#include <string>

#include "setup/config.h"
#include "sim_fixture.h"

namespace {

// Checks CreateProductShortcut by running it in a simulated world and reading the saved link back
// with sim::ReadShortcut. The inputs are globals: DestinationDir and the ShortcutName and
// MainExeName of SetupConfig, which each test sets or takes from SetUp before the call.
// ShortcutName carries no extension, so the link is looked for under that name plus ".LNK".
class ShortcutTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    DestinationDir = "C:\\Program Files\\Quelmar";
    // The link's folder has to exist beforehand: a save into a missing one fails.
    CreateDirectoryA("C:\\Menus", nullptr);
    SetupConfig.ShortcutName = "C:\\Menus\\Quelmar!";
  }
};

TEST_F(ShortcutTest, LinksTheMainExecutableWithTheDestinationAsWorkingFolder) {
  SetupConfig.MainExeName = "Viewer.Exe";
  CreateProductShortcut();
  const auto link = sim::ReadShortcut("C:\\Menus\\Quelmar!.LNK");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->path, "C:\\Program Files\\Quelmar\\Viewer.Exe");
  EXPECT_EQ(link->workingDir, "C:\\Program Files\\Quelmar");
  EXPECT_EQ(link->showCmd, 1);
}

TEST_F(ShortcutTest, TheTargetIsTheExeFormAfterADeferredExtraction) {
  SetupConfig.MainExeName = "Viewer.$$$";
  CreateProductShortcut();
  const auto link = sim::ReadShortcut("C:\\Menus\\Quelmar!.LNK");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->path, "C:\\Program Files\\Quelmar\\Viewer.Exe");
  // The .Exe form goes into the link only; the setting keeps its .$$$ name.
  EXPECT_EQ(SetupConfig.MainExeName, "Viewer.$$$");
}

TEST_F(ShortcutTest, ANameOfMoreThan254UnitsSavesNothing) {
  // "C:\" + folder + "\Quelmar!" + ".LNK": the folder's length sets the total.
  for (size_t total : {254u, 255u}) {
    SCOPED_TRACE(total);
    StartWorld();
    DestinationDir = "C:\\Q";
    // For 254 the folder gets 254 - 16 = 238 letters: 3 + 238 + 9 + 4 = 254, the longest name that
    // still saves.
    const std::string folder = "C:\\" + std::string(total - 3 - 9 - 4, 'M');
    CreateDirectoryA(folder.c_str(), nullptr);
    SetupConfig.ShortcutName = folder + "\\Quelmar!";
    ASSERT_EQ((SetupConfig.ShortcutName + ".LNK").size(), total);
    CreateProductShortcut();
    EXPECT_EQ(sim::ReadShortcut(SetupConfig.ShortcutName + ".LNK").has_value(), total == 254);
  }
}

TEST_F(ShortcutTest, AnEmptyGroupFolderPutsTheLinkInTheCurrentFolder) {
  SetupConfig.ShortcutName = "Quelmar!";
  CreateProductShortcut();
  EXPECT_TRUE(sim::ReadShortcut("C:\\Quelmar!.LNK"));  // the current folder of the world
}

// A link that cannot be written is reported, and leaves nothing: no link
// cut short, no temporary.
TEST_F(ShortcutTest, FailuresAreReportedAndLeaveNothing) {
  SetupConfig.ShortcutName = "C:\\Missing\\Quelmar!";
  EXPECT_FALSE(CreateProductShortcut());
  EXPECT_FALSE(sim::Exists("C:\\Missing\\Quelmar!.LNK"));

  // The root exists, so only the full disk can make this save fail.
  SetupConfig.ShortcutName = "C:\\Quelmar!";
  sim::SetFreeSpace('C', 0);
  EXPECT_FALSE(CreateProductShortcut());
  EXPECT_FALSE(sim::Exists("C:\\Quelmar!.LNK"));
  EXPECT_FALSE(sim::Exists("C:\\~QM00000.TMP"));

  sim::Config config;
  config.comAvailable = false;
  StartWorld(config);
  DestinationDir = "C:\\Q";
  SetupConfig.ShortcutName = "Quelmar!";
  EXPECT_FALSE(CreateProductShortcut());
  EXPECT_FALSE(sim::Exists("C:\\Quelmar!.LNK"));
}

// The test never calls CoInitialize itself, so creating the object would succeed only if
// CreateProductShortcut had left COM initialized.
TEST_F(ShortcutTest, LeavesComAsItFoundIt) {
  CreateProductShortcut();
  void* object = nullptr;
  EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object)));
  EXPECT_EQ(object, nullptr);
}

}  // namespace
