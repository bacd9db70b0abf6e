// GROUP: the program group folder offered, chosen, recorded and created.
#include "integration/group.h"

#include <filesystem>
#include <string>

#include "setup/config.h"
#include "setup/paths.h"
#include "sim_fixture.h"
#include "ui/unit1.h"
#include "qm_product.h"

namespace {

// Drives the GROUP dialog procedure in a simulated Windows, with scripted steps in place of the
// user. On OK the entry's text flows to three places the tests read back: the LNKDir registry
// value, the folder on disk and SetupConfig.ShortcutName. Steps have to be scripted before the
// modal call, which returns only once the dialog has ended. Tests that loop over cases call
// StartWorld first in each pass, so that one case's folders and settings do not serve the next.
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kGroupKey[] = QM_MakerRegistryKey "\\" QM_ShortcutName;
// The default group below the Programs folder: the maker's folder, then ShortcutName.
const char kDefaultGroup[] = QM_MakerFolder "\\" QM_ShortcutName;
const char kPrograms[] = "C:\\WINDOWS\\Start Menu\\Programs";

class GroupTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ScreenWidth = 800;
    ScreenHeight = 600;
  }

  // Runs GROUP modally with the user's actions; returns its result.
  static INT_PTR Run(std::vector<sim::Action> actions) {
    // The actions have to end by closing the dialog, since the modal call below waits for that.
    // The result is 1 after OK and 0 after Cancel or the close box.
    sim::Script({sim::OnDialog("Program Group", std::move(actions))});
    return DialogBoxParamA(nullptr, "GROUP", nullptr, GroupDlgProc, 0);
  }

  // Gives nullopt when no value was recorded, which differs from the empty string recorded for an
  // empty entry.
  static std::optional<std::string> LnkDir() { return sim::RegGetString(HKEY_CURRENT_USER, kGroupKey, "LNKDir"); }
  static bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
};

// The caption, the focus and the centring: stage_dialogs_test.cpp.
TEST_F(GroupTest, OffersTheMakersGroupBelowTheProgramsFolder) {
  sim::RegSetString(HKEY_CURRENT_USER, kShellFolders, "Programs", kPrograms);
  HWND dialog = sim::CreateDialogForTest("GROUP", GroupDlgProc);
  EXPECT_EQ(sim::ControlText(dialog, GroupEntry), std::string(kPrograms) + "\\" + kDefaultGroup);
  // Zero from WM_INITDIALOG tells the dialog manager not to set the default focus itself.
  EXPECT_EQ(GroupDlgProc(dialog, WM_INITDIALOG, 0, 0), 0);
}

// No Programs value is set here, so the entry holds the maker's folder and the shortcut name with
// nothing before them.
TEST_F(GroupTest, WithoutAProgramsFolderTheDefaultIsRelative) {
  HWND dialog = sim::CreateDialogForTest("GROUP", GroupDlgProc);
  EXPECT_EQ(sim::ControlText(dialog, GroupEntry), kDefaultGroup);
}

TEST_F(GroupTest, OkRecordsTheFolderCreatesItAndMakesTheShortcutPath) {
  sim::RegSetString(HKEY_CURRENT_USER, kShellFolders, "Programs", kPrograms);
  // CreateDirectoryA makes a single level, so the parent comes first. The maker's folder and the
  // group below it are left for the dialog to create.
  CreateDirectoryA("C:\\WINDOWS\\Start Menu", nullptr);
  CreateDirectoryA(kPrograms, nullptr);
  EXPECT_EQ(Run({sim::Press(IDOK)}), 1);
  const std::string group = std::string(kPrograms) + "\\" + kDefaultGroup;
  EXPECT_EQ(LnkDir(), group);
  EXPECT_TRUE(IsDirectory(group));
  EXPECT_EQ(SetupConfig.ShortcutName, group + "\\" QM_ShortcutName);
}

TEST_F(GroupTest, TheEntryAtOkDecidesFolderAndShortcut) {
  struct Case {
    const char* entry;
    const char* shortcut;
    const char* createdFolder;  // nullptr: nothing is created
  };
  // The entry is recorded exactly as typed, even with its closing backslash, yet the shortcut path
  // gets just one separator: "D:\Group\" leads to "D:\Group\" plus the name. "C:\A\B\C" needs its
  // missing parents created too. An empty entry leaves the bare shortcut name.
  const Case cases[] = {
      {"D:\\Menus", "D:\\Menus\\" QM_ShortcutName, "D:\\Menus"},
      {"D:\\Group\\", "D:\\Group\\" QM_ShortcutName, "D:\\Group"},
      {"C:\\A\\B\\C", "C:\\A\\B\\C\\" QM_ShortcutName, "C:\\A\\B\\C"},
      {"", QM_ShortcutName, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    StartWorld();
    EXPECT_EQ(Run({sim::SetText(GroupEntry, c.entry), sim::Press(IDOK)}), 1);
    EXPECT_EQ(LnkDir(), c.entry);
    EXPECT_EQ(SetupConfig.ShortcutName, c.shortcut);
    if (c.createdFolder) {
      EXPECT_TRUE(IsDirectory(c.createdFolder));
    }
  }
}

TEST_F(GroupTest, BrowseTakesTheChosenDirectoryAsItIsAndCancelInTheBrowserKeepsTheEntry) {
  const char* const Browser = "Select Directory Location";
  struct Case {
    const char* name;
    std::vector<sim::Action> choose;  // one browser step each, before Ok or Cancel
    int leaveWith;                    // the browser's Ok or Cancel button
    const char* entry;                // the entry afterwards
  };
  // A drive root keeps its backslash, so the entry reads "D:\" rather than "D:". With Cancel, the
  // text typed before Browse has to survive.
  const std::vector<Case> cases = {
      {"a folder",
       {sim::SelectItem(IdDriveComboBox1, "D:"), sim::DoubleClickItem(IdDirectoryListBox1, "Menus")},
       IdButton1,
       "D:\\Menus"},
      {"a drive root", {sim::SelectItem(IdDriveComboBox1, "D:")}, IdButton1, "D:\\"},
      {"Cancel", {}, IdButton2, "C:\\Typed\\Group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    std::filesystem::create_directories(sim::HostPath("D:\\Menus"));
    std::vector<sim::Step> steps = {sim::OnDialog(
        "Program Group", {sim::SetText(GroupEntry, "C:\\Typed\\Group"), sim::Press(GroupBrowseButton)})};
    for (const sim::Action& action : c.choose) steps.push_back(sim::OnDialog(Browser, {action}));
    steps.push_back(sim::OnDialog(Browser, {sim::Press(c.leaveWith)}));
    // The entry is read after the browser has closed and before OK ends the dialog. The window
    // exists only during the modal call, so its handle is looked up inside the action; the
    // captured case outlives that call.
    steps.push_back(sim::OnDialog("Program Group", {sim::Do([&] {
                                                      HWND group = sim::FindWindowByCaption("Program Group");
                                                      EXPECT_EQ(sim::ControlText(group, GroupEntry), c.entry);
                                                    }),
                                                    sim::Press(IDOK)}));
    sim::Script(steps);
    EXPECT_EQ(DialogBoxParamA(nullptr, "GROUP", nullptr, GroupDlgProc, 0), 1);
    // Nothing of the default is appended: the shortcut goes right into the chosen folder.
    EXPECT_EQ(SetupConfig.ShortcutName, JoinPath(c.entry, QM_ShortcutName));
  }
}

TEST_F(GroupTest, AnEntryIsTakenWholeNeverCut) {
  // 303 characters in all, beyond the 260 of MAX_PATH, so a fixed buffer of that size would show
  // as a shortened value. Whether the folder gets created is not checked.
  const std::string entry = "D:\\" + std::string(300, 'G');
  EXPECT_EQ(Run({sim::SetText(GroupEntry, entry), sim::Press(IDOK)}), 1);
  EXPECT_EQ(LnkDir(), entry);
  EXPECT_EQ(SetupConfig.ShortcutName, entry + "\\" QM_ShortcutName);
}

TEST_F(GroupTest, AnExistingFolderIsUsedAsItIs) {
  CreateDirectoryA("D:\\Menus", nullptr);
  // A file already in the folder shows whether OK leaves existing contents alone.
  sim::WriteFile("D:\\Menus\\other.lnk", "kept");
  EXPECT_EQ(Run({sim::SetText(GroupEntry, "D:\\Menus"), sim::Press(IDOK)}), 1);
  EXPECT_EQ(sim::ReadFile("D:\\Menus\\other.lnk"), "kept");
}

TEST_F(GroupTest, ARefusedRegistryWriteDoesNotStopTheStage) {
  sim::RegDenyWrites(HKEY_CURRENT_USER);
  EXPECT_EQ(Run({sim::SetText(GroupEntry, "D:\\Menus"), sim::Press(IDOK)}), 1);
  // The refused write leaves no value behind, while the folder and the shortcut path are still
  // made from the entry.
  EXPECT_EQ(LnkDir(), std::nullopt);
  EXPECT_TRUE(IsDirectory("D:\\Menus"));
  EXPECT_EQ(SetupConfig.ShortcutName, "D:\\Menus\\" QM_ShortcutName);
}

TEST_F(GroupTest, CancelAndTheCloseBoxTouchNothing) {
  const std::vector<std::vector<sim::Action>> ways = {
      {sim::SetText(GroupEntry, "D:\\Menus"), sim::Press(IDCANCEL)},
      {sim::SetText(GroupEntry, "D:\\Menus"), sim::Close()},
  };
  for (const auto& actions : ways) {
    StartWorld();
    EXPECT_EQ(Run(actions), 0);
    // The whole key has to be absent, not just LNKDir, so even opening it with creation before OK
    // would fail here.
    EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, kGroupKey));
    EXPECT_FALSE(sim::Exists("D:\\Menus"));
    EXPECT_EQ(SetupConfig.ShortcutName, QM_ShortcutName);
    // Searching backwards from position 0 can match only at the start, so this checks that no
    // event begins with "box ".
    for (const auto& event : sim::Events()) EXPECT_EQ(event.rfind("box ", 0), std::string::npos) << event;
  }
}

}  // namespace
