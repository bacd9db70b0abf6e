#include "ui/destination.h"
#include "ui/unit1.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "format/crc32.h"
#include "package/catalog.h"
#include "package/foreign_files.h"
#include "setup/config.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/state.h"
#include "sim_fixture.h"
#include "qm_product.h"

namespace {

const std::string ExitCaption = "Exit " QM_ProductName;
constexpr const char* ExitText = QM_MsgConfirmExit;
constexpr const char* MakerKey = QM_MakerRegistryKey;
// The maker key's subkey that remembers the destination.
constexpr const char* DestinationKey = QM_MakerRegistryKey "\\" QM_DestinationSubkey;
// The folder the default destination names, put under Program Files.
constexpr const char* Folder = QM_DefaultDestinationFolder;
constexpr const char* WindowsKey = "software\\microsoft\\windows\\CurrentVersion";
constexpr const char* kUninstallEntry = "Software\\microsoft\\windows\\currentversion\\uninstall\\" QM_ProductName;

// Command sends a button's identifier straight to the dialog procedure, 1 for OK and 2 for Cancel,
// so no modal loop is needed. A dialog opened this way is not ended by a script; tests ask
// sim::DialogEnded instead.
class DestinationTest : public SimTest {
 protected:
  HWND Open() { return sim::CreateDialogForTest("MAIN", DestinationDlgProc); }
  void Command(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  void Enter(HWND dialog, const std::string& text) {
    SetDlgItemTextA(dialog, IdDestinationEntry, text.c_str());
  }
  bool IsDir(const std::string& path) {
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // before the bit is tested.
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
};

TEST(IsWellFormedDestination, NeedsAnUpperCaseDriveLetterAndAColon) {
  struct Case { const char* entry; bool accepted; };
  // The characters @ and [ sit just before A and just after Z in ASCII, so they catch a range
  // check that is off by one. Only the first two characters decide: C:ABC passes without a
  // backslash. Lower case fails here, but the dialog's entry upper-cases what is typed.
  const Case cases[] = {
      {"C:", true}, {"C:\\", true}, {"C:ABC", true}, {"Z:\\X", true}, {"A:\\PROGRAM FILES\\QUELMAR", true},
      {"", false}, {"C", false}, {"1:\\X", false}, {"\\\\SERVER\\SHARE", false}, {"C;\\X", false},
      {"c:\\x", false}, {"@:\\X", false}, {"[:\\X", false}, {"QUELMAR", false}, {" C:\\X", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWellFormedDestination(c.entry), c.accepted) << "'" << c.entry << "'";
}

// The product's folders (a maker's folder above the product's with them)
// when the default ends in them, else the default's last component.
TEST(BrowseJoin, AddsTheDefaultsTailToTheChosenDirectory) {
  struct Case { std::string chosen, defaultDestination, joined; };
  const std::string folders = Folder;
  const std::string last = folders.substr(folders.rfind('\\') + 1);  // all of it for a single folder
  const Case cases[] = {
      {"D:\\Work", "E:\\Apps\\Tools\\", "D:\\Work\\Tools"},  // one trailing backslash removed first
      {"D:\\Work", "C:\\Program Files\\Quelmar", "D:\\Work\\Quelmar"},
      {"D:\\", "C:\\Program Files\\Quelmar", "D:\\Quelmar"},   // no doubled backslash at a root
      {"D:\\Work", "C:\\", "D:\\Work\\"},                      // empty last component
      {"D:\\", "C:\\", "D:\\"},
      {"D:\\Work", "Quelmar", "D:\\Work\\Quelmar"},           // no separator: all of it
      {"D:\\Work", "C:Tools", "D:\\Work\\Tools"},             // the colon also separates
      {"D:\\Work", "", "D:\\Work\\"},
      // The product's own folders, as the default spells them.
      {"D:\\", "C:\\Program Files\\" + folders, "D:\\" + folders},
      {"D:\\Work", "E:\\" + UpperCase(folders) + "\\", "D:\\Work\\" + UpperCase(folders)},
      {"D:\\Work", folders, "D:\\Work\\" + folders},
      {"D:\\Work", "E:" + folders, "D:\\Work\\" + folders},
      // Only whole folders count: the last alone when the default does not end in all of them.
      {"D:\\Work", "E:\\Apps\\" + last, "D:\\Work\\" + last},
      {"D:\\Work", "E:\\Apps\\X" + folders, "D:\\Work\\" + (folders == last ? "X" + last : last)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BrowseJoin(c.chosen, c.defaultDestination), c.joined) << c.chosen << " + " << c.defaultDestination;
  }
}

TEST_F(DestinationTest, ProposesTheDefaultFromEachRegistryState) {
  struct Case {
    const char* name;
    std::optional<std::string> regDir, programFiles;
    std::string defaultDestination;  // the entry shows it in capitals
  };
  const std::string folder = Folder;
  const Case cases[] = {
      {"Program Files only", std::nullopt, "C:\\Program Files", "C:\\Program Files\\" + folder},
      {"nothing", std::nullopt, std::nullopt, "C:\\Program Files\\" + folder},
      {"empty RegDir", std::string(""), "D:\\Progs", "D:\\Progs\\" + folder},
      {"RegDir", std::string("E:\\Apps\\Tools\\"), "D:\\Progs", "E:\\Apps\\Tools\\"},
      {"empty Program Files", std::nullopt, std::string(""), folder},
      {"Program Files ending in a backslash", std::nullopt, "D:\\Progs\\", "D:\\Progs\\" + folder},
  };
  for (const Case& c : cases) {
    StartWorld();
    if (c.regDir) sim::RegSetString(HKEY_CURRENT_USER, DestinationKey, "RegDir", *c.regDir);
    if (c.programFiles) sim::RegSetString(HKEY_LOCAL_MACHINE, WindowsKey, "ProgramFilesDir", *c.programFiles);
    HWND dialog = Open();
    EXPECT_EQ(SetupConfig.DefaultDestination, c.defaultDestination) << c.name;
    EXPECT_EQ(sim::ControlText(dialog, IdDestinationEntry), UpperCase(c.defaultDestination)) << c.name;
  }
}

// A run that ends at the destination or the licence leaves the registry as
// it was: the default is read without creating a key.
TEST_F(DestinationTest, ReadingTheDefaultCreatesNoKey) {
  Open();
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, MakerKey));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, DestinationKey));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows"));
}

// The caption, the focus and the centring: stage_dialogs_test.cpp.
TEST_F(DestinationTest, InitialisationTakesTheInstallersFolderAndTheTemplatesSize) {
  sim::Config config;
  config.modulePath = "D:\\DISK1\\SETUP.EXE";
  StartWorld(config);
  HWND dialog = Open();
  // Until OK is pressed DestinationDir holds the installer's own folder, with its trailing
  // backslash, not the proposed destination.
  EXPECT_EQ(DestinationDir, "D:\\DISK1\\");
  RECT r{};
  GetWindowRect(dialog, &r);
  // 429 x 204 pixels, in the middle of the 800 x 600 screen.
  EXPECT_EQ(r.left, 186);
  // Vertically (600 - 204) / 2 gives 198 exactly. Horizontally the spare 371 pixels are odd, and
  // the left edge of 186 equals 400 - 214, each half rounded down first.
  EXPECT_EQ(r.top, 198);
  EXPECT_EQ(r.right, 615);
  EXPECT_EQ(r.bottom, 402);
}

// The directories are made, and recorded, only when the copying begins
// (PrepareDestination): a run that ends before leaves nothing.
TEST_F(DestinationTest, OkAcceptsAWellFormedEntryAndTheCopyingCreatesItsDirectories) {
  HWND dialog = Open();
  Enter(dialog, "d:\\apps\\quelmar");  // the entry shows it upper-cased
  Command(dialog, 1);
  INT_PTR result = -1;
  ASSERT_TRUE(sim::DialogEnded(dialog, &result));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(DestinationDir, "D:\\APPS\\QUELMAR");
  EXPECT_FALSE(sim::Exists("D:\\APPS")) << "nothing is made before the copying";
  EXPECT_EQ(PrepareDestination(), "");
  EXPECT_TRUE(IsDir("D:\\APPS"));
  EXPECT_TRUE(IsDir("D:\\APPS\\QUELMAR"));
  EXPECT_EQ(CreatedFolders(DestinationDir), (std::vector<std::string>{"D:\\APPS", "D:\\APPS\\QUELMAR"}));
}

TEST_F(DestinationTest, OkRefusesABadlyFormedEntrySilentlyAndKeepsItsText) {
  for (const char* entry : {"", "C", "1:\\X", "\\\\SERVER\\SHARE", "C;\\X", "QUELMAR"}) {
    HWND dialog = Open();
    Enter(dialog, entry);
    Command(dialog, 1);  // a message box here would fail the test: the script has none
    EXPECT_FALSE(sim::DialogEnded(dialog)) << entry;
    // The text is stored before it is judged, so a refusal still overwrites DestinationDir. Code
    // that reads it must go by the dialog's result, not by whether it is filled.
    EXPECT_EQ(DestinationDir, entry);
    DestroyWindow(dialog);
  }
}

// The installer carries a catalogue whose longest name has no extension, so
// that its stand-in (the name with ".$$$") is the longest name of all: 25
// characters. A destination of 229 characters gives paths of up to 255.
TEST_F(DestinationTest, OkRefusesADestinationUnderWhichAPathWouldBeTooLongAndSaysSo) {
  const std::string longest = "QUELMARVIEWERPLUGINS1";  // stand-in QUELMARVIEWERPLUGINS1.$$$
  // The catalogue as start-up read it.
  const auto catalogue = CatalogBytes({{QM_MainExeName, 0, 10}, {longest, 10, 5}, {"README.TXT", 15, 5}}, 20);
  ASSERT_TRUE(ParseCatalogBytes(catalogue.data(), catalogue.size()).Ok());
  struct Case { size_t length; bool accepted; };
  for (const Case& c : {Case{229, true}, Case{230, false}, Case{300, false}}) {
    SCOPED_TRACE(c.length);
    HWND dialog = Open();
    const std::string entry = "D:\\" + std::string(c.length - 3, 'X');
    Enter(dialog, entry);
    if (!c.accepted) {
      const std::string path = entry + "\\" + longest + ".$$$";
      sim::Script({sim::Answer(QM_ProductName,
                               "The destination directory is too long.\r\n\r\nThe path " + path + " would have " +
                                   std::to_string(path.size()) +
                                   " characters; at most 255 can be used. Please choose a shorter directory.",
                               IDOK)});
    }
    Command(dialog, 1);
    EXPECT_EQ(sim::DialogEnded(dialog), c.accepted);
    EXPECT_EQ(DestinationDir, entry) << "the entry is taken whole, never cut";
    EXPECT_FALSE(sim::Exists(entry)) << "nothing is made before the copying";
    ASSERT_NE(FileCatalog.head, nullptr) << "the catalogue stays for the stages after this one";
    DestroyWindow(dialog);
  }
}

TEST_F(DestinationTest, CancelAsksAndOnlyYesEnds) {
  HWND dialog = Open();
  sim::Script({sim::Answer(ExitCaption, ExitText, IDNO)});
  Command(dialog, 2);
  EXPECT_FALSE(sim::DialogEnded(dialog));
  EXPECT_EQ(sim::ControlText(dialog, IdDestinationEntry), UpperCase(std::string("C:\\Program Files\\") + Folder));

  sim::Script({sim::Answer(ExitCaption, ExitText, IDYES)});
  Command(dialog, 2);
  INT_PTR result = -1;
  ASSERT_TRUE(sim::DialogEnded(dialog, &result));
  EXPECT_EQ(result, 0);
  // A Yes/No box without an owner and without an icon.
  int boxes = 0;
  for (const auto& e : sim::Events()) {
    if (e.rfind("box ", 0) != 0) continue;
    ++boxes;
    EXPECT_NE(e.find("|4|no owner"), std::string::npos) << e;
  }
  EXPECT_EQ(boxes, 2);
}

TEST_F(DestinationTest, RefusedTextStaysInDestinationDirAfterACancelledRun) {
  // The first visit is refused and leaves the dialog open, so the second step acts on the same
  // dialog. Closing it asks the same exit question as Cancel.
  sim::Script({sim::OnDialog("Destination Directory", {sim::SetText(IdDestinationEntry, "QUELMAR"), sim::Press(1)}),
               sim::OnDialog("Destination Directory", {sim::Close()}),
               sim::Answer(ExitCaption, ExitText, IDYES)});
  EXPECT_EQ(DialogBoxParamA(nullptr, "MAIN", nullptr, DestinationDlgProc, 0), 0);
  EXPECT_EQ(DestinationDir, "QUELMAR");
}

TEST_F(DestinationTest, ModalRunEndsWithOneOnEnterOverTheDefault) {
  sim::RegSetString(HKEY_LOCAL_MACHINE, WindowsKey, "ProgramFilesDir", "D:\\Program Files");
  sim::Script({sim::OnDialog("Destination Directory", {sim::Press(1)})});
  EXPECT_EQ(DialogBoxParamA(nullptr, "MAIN", nullptr, DestinationDlgProc, 0), 1);
  EXPECT_EQ(DestinationDir, UpperCase(std::string("D:\\Program Files\\") + Folder));
  EXPECT_FALSE(sim::Exists(std::string("D:\\Program Files\\") + Folder)) << "made when the copying begins";
}

TEST_F(DestinationTest, BrowseJoinsTheChosenDirectoryWithTheDefaultsTail) {
  constexpr const char* Main = "Destination Directory";
  constexpr const char* Browser = "Select Directory Location";
  struct Case {
    const char* name;
    std::optional<std::string> regDir;
    const char* typed;                  // entry text before Browse, or nullptr
    std::vector<std::vector<sim::Action>> inBrowser;  // one step each; the last ends with Ok or Cancel
    std::string entry;
  };
  // The default's folders under Program Files, a maker's folder above the
  // product's with them, on drive D:.
  const std::string onD = UpperCase("D:\\" + std::string(Folder));
  const std::vector<Case> cases = {
      {"RegDir with a trailing backslash", std::string("E:\\Apps\\Tools\\"), nullptr,
       {{sim::SelectItem(102, "D:")}, {sim::DoubleClickItem(101, "Work")}, {sim::Press(IdButton1)}}, "D:\\WORK\\TOOLS"},
      {"drive root", std::nullopt, nullptr, {{sim::SelectItem(102, "D:")}, {sim::Press(IdButton1)}}, onD},
      {"typed text is replaced", std::nullopt, "D:\\OTHER", {{sim::Press(IdButton1)}}, onD},
      {"default with an empty last component", std::string("C:\\"), "D:\\WORK", {{sim::Press(IdButton1)}}, "D:\\WORK\\"},
      {"Cancel keeps the entry", std::nullopt, "D:\\OTHER", {{sim::Press(IdButton2)}}, "D:\\OTHER"},
  };
  for (const Case& c : cases) {
    StartWorld();
    std::filesystem::create_directories(sim::HostPath("D:\\Work"));
    if (c.regDir) sim::RegSetString(HKEY_CURRENT_USER, DestinationKey, "RegDir", *c.regDir);
    std::vector<sim::Action> inMain;
    if (c.typed) inMain.push_back(sim::SetText(IdDestinationEntry, c.typed));
    inMain.push_back(sim::Press(IdDestinationBrowse));
    std::vector<sim::Step> steps{sim::OnDialog(Main, inMain)};
    for (const auto& actions : c.inBrowser) steps.push_back(sim::OnDialog(Browser, actions));
    steps.push_back(sim::OnDialog(Main, {sim::Do([&] {
                                        EXPECT_EQ(sim::ControlText(sim::FindWindowByCaption(Main), IdDestinationEntry),
                                                  c.entry)
                                            << c.name;
                                      }),
                                      sim::Press(1)}));
    sim::Script(steps);
    EXPECT_EQ(DialogBoxParamA(nullptr, "MAIN", nullptr, DestinationDlgProc, 0), 1) << c.name;
    EXPECT_EQ(DestinationDir, c.entry) << c.name;
    EXPECT_TRUE(sim::ScriptDone()) << c.name;
  }
}

TEST_F(DestinationTest, MakeDirectoriesCreatesEveryMissingParent) {
  EXPECT_TRUE(MakeDirectories("D:\\A\\B"));
  EXPECT_TRUE(IsDir("D:\\A"));
  EXPECT_TRUE(IsDir("D:\\A\\B"));

  EXPECT_TRUE(MakeDirectories("D:\\C\\D\\"));  // one trailing backslash is ignored
  EXPECT_TRUE(IsDir("D:\\C\\D"));

  // A bare drive has no directory to make and succeeds, with or without the backslash.
  EXPECT_TRUE(MakeDirectories("D:"));
  EXPECT_TRUE(MakeDirectories("D:\\"));
  EXPECT_TRUE(MakeDirectories("D:\\A\\B"));  // exists already
}

TEST_F(DestinationTest, MakeDirectoriesCreatesTheParentsOfAPathWithDoubledBackslashes) {
  // Only one trailing backslash is removed per level; the parent that still
  // ends in one is made the same way, so the whole chain is created.
  EXPECT_TRUE(MakeDirectories("D:\\E\\F\\\\"));
  EXPECT_TRUE(IsDir("D:\\E"));
  EXPECT_TRUE(IsDir("D:\\E\\F"));

  EXPECT_TRUE(MakeDirectories("D:\\G\\H\\\\I"));
  EXPECT_TRUE(IsDir("D:\\G\\H"));
  EXPECT_TRUE(IsDir("D:\\G\\H\\I"));
}

TEST_F(DestinationTest, MakeDirectoriesReportsNoFailure) {
  // With the parent blocked, the child cannot be made either, yet the call returns true. Whoever
  // needs to know whether a directory exists must look for it, as IsDir does.
  sim::SetUncreatable("D:\\LOCKED");
  EXPECT_TRUE(MakeDirectories("D:\\LOCKED\\SUB"));
  EXPECT_FALSE(IsDir("D:\\LOCKED"));
  EXPECT_FALSE(IsDir("D:\\LOCKED\\SUB"));
  EXPECT_TRUE(MakeDirectories("Q:\\NO\\SUCH\\DRIVE"));
  EXPECT_TRUE(MakeDirectories("C::"));  // ends in a separator: tried once, no endless descent
}

// The folders of Windows, and every folder inside them, however the entry
// names them, are refused with a box that names the folder; nothing is made.
TEST_F(DestinationTest, OkRefusesTheFoldersOfWindowsAndEveryFolderInsideThemAndSaysSo) {
  struct Case {
    const char* name;
    const char* windowsDir;
    bool wow64;
    const char* entry;
    const char* refusedFor;  // the folder the box names, or nullptr: accepted
  };
  const Case cases[] = {
      {"the Windows folder", "C:\\WINDOWS", false, "C:\\WINDOWS", "C:\\WINDOWS"},
      {"with a closing backslash", "C:\\WINDOWS", false, "C:\\WINDOWS\\", "C:\\WINDOWS"},
      {"a folder not yet made inside it", "C:\\WINDOWS", false, "C:\\WINDOWS\\QUELMAR\\NEW", "C:\\WINDOWS"},
      {"the system folder", "C:\\WINDOWS", false, "C:\\WINDOWS\\SYSTEM32\\QUELMAR", "C:\\WINDOWS\\SYSTEM32"},
      {"SysWOW64 on 64-bit Windows", "C:\\WINDOWS", true, "C:\\WINDOWS\\SYSWOW64", "C:\\WINDOWS\\SysWOW64"},
      {"by way of ..", "C:\\WINDOWS", false, "C:\\PROGRAM FILES\\..\\WINDOWS\\QUELMAR", "C:\\WINDOWS"},
      {"drive-relative", "C:\\WINDOWS", false, "C:WINDOWS", "C:\\WINDOWS"},
      {"by its short form", "C:\\Windows NT", false, "C:\\WINDOW~1\\QUELMAR", "C:\\Windows NT"},
      {"a name that only begins alike", "C:\\WINDOWS", false, "C:\\WINDOWSAPPS", nullptr},
      {"the same name on another drive", "C:\\WINDOWS", false, "D:\\WINDOWS", nullptr},
      {"the drive above it", "C:\\WINDOWS", false, "C:\\", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Config config;
    config.windowsDir = c.windowsDir;
    config.wow64 = c.wow64;
    StartWorld(config);
    WindowsDir = c.windowsDir;  // as start-up reads it
    HWND dialog = Open();
    Enter(dialog, c.entry);
    if (c.refusedFor) sim::Script({sim::Answer(QM_ProductName, SystemFolderText(c.refusedFor), IDOK)});
    Command(dialog, 1);
    EXPECT_EQ(sim::DialogEnded(dialog), c.refusedFor == nullptr);
    EXPECT_TRUE(sim::ScriptDone());
    if (c.refusedFor) {
      EXPECT_FALSE(sim::Exists(std::string(c.windowsDir) + "\\QUELMAR")) << "nothing is made";
      EXPECT_NE(sim::Events().back().find("|0|owned"), std::string::npos) << sim::Events().back();
    }
    DestroyWindow(dialog);
  }
}

// A destination that cannot be made is refused at OK, naming why, before
// the licence and with nothing written: a file in its chain, a drive that
// is not there. One whose nearest folder exists is taken.
TEST_F(DestinationTest, OkRefusesADestinationThatCannotBeMadeAndSaysWhy) {
  struct Case {
    const char* name;
    const char* entry;
    std::string refusal;  // "" when accepted
  };
  const Case cases[] = {
      {"a file where a folder should be", "C:\\TOOLS\\" QM_ProductName,
       "The destination directory C:\\TOOLS\\" + UpperCase(QM_ProductName) +
           " cannot be created: C:\\TOOLS is a file, not a folder. Please choose another directory."},
      {"a file deeper in the chain", "C:\\TOOLS\\A\\B",
       "The destination directory C:\\TOOLS\\A\\B cannot be created: C:\\TOOLS is a file, not a folder. Please "
       "choose another directory."},
      {"a drive that is not there", "Q:\\APPS",
       "The destination directory Q:\\APPS cannot be created: the drive Q: is not there or holds no disk. Please "
       "choose another directory."},
      {"folders yet to be made on a drive that is there", "D:\\NEW\\DEEP\\APP", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    sim::WriteFile("C:\\TOOLS", "another program's file");
    HWND dialog = Open();
    Enter(dialog, c.entry);
    if (!c.refusal.empty()) sim::Script({sim::Answer(QM_ProductName, c.refusal, IDOK)});
    Command(dialog, 1);
    EXPECT_EQ(sim::DialogEnded(dialog), c.refusal.empty());
    EXPECT_TRUE(sim::ScriptDone());
    EXPECT_EQ(sim::ReadFile("C:\\TOOLS"), "another program's file");
    EXPECT_FALSE(sim::Exists("D:\\NEW")) << "nothing is made before the copying";
    DestroyWindow(dialog);
  }
}

// A destination the copying cannot create (a folder this user may not
// write in) stops the stage with a box that says so, before any file is
// kept or written.
TEST_F(DestinationTest, PrepareDestinationSaysWhenTheDestinationCannotBeCreated) {
  sim::SetUncreatable("D:\\LOCKED");
  DestinationDir = "D:\\LOCKED\\APP";
  EXPECT_EQ(PrepareDestination(), UncreatedDestinationText("D:\\LOCKED\\APP"));
  EXPECT_EQ(UncreatedDestinationText("D:\\LOCKED\\APP"),
            "The destination directory D:\\LOCKED\\APP cannot be created. The installation stops here; nothing "
            "has been written there.");
  EXPECT_FALSE(sim::Exists("D:\\LOCKED"));
}

// "C:ABC" and its kind stand for a full path, which DestinationDir holds and
// which the copying creates.
TEST_F(DestinationTest, ADriveRelativeEntryIsTakenAsTheFullPathItStandsFor) {
  sim::Config config;
  config.currentDir = "C:\\";
  config.driveDirs = {{'D', "D:\\WORK"}};
  struct Case { const char* entry; const char* full; };
  const Case cases[] = {
      {"C:QUELMAR", "C:\\QUELMAR"},
      {"D:QUELMAR", "D:\\WORK\\QUELMAR"},
      {"C:", "C:\\"},
      {"D:\\APPS\\.\\OLD\\..\\QUELMAR", "D:\\APPS\\QUELMAR"},
  };
  for (const Case& c : cases) {
    StartWorld(config);
    HWND dialog = Open();
    Enter(dialog, c.entry);
    Command(dialog, 1);
    EXPECT_TRUE(sim::DialogEnded(dialog)) << c.entry;
    EXPECT_EQ(DestinationDir, c.full) << c.entry;
    PrepareDestination();
    EXPECT_TRUE(IsDir(c.full)) << c.entry;
  }
}

// Which files in the destination count as another program's: those the
// installation would write over there, unless their bytes are the
// product's or the uninstall entry names the folder.
TEST_F(DestinationTest, ForeignFilesAreTheOnesTheInstallationWouldReplaceWithoutProofTheyAreTheProducts) {
  const std::string product = "MAIN......" "readme" "tasks" "desk" "help";
  struct Entry { const char* name; uint32_t offset, size; };
  const Entry entries[] = {{"README.TXT", 10, 6}, {"TaskMan.Exe", 16, 5}, {"DESKTOP.DTP", 21, 4}, {"QUELMAR.HLP", 25, 4}};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // in D:\APPS
    const char* entryCommand;                                  // the uninstall entry's, or nullptr
    std::vector<std::string> foreign;
    std::string deletedAtRestart = "";  // a file whose deletion waits for the restart
  };
  const std::string record = "[Kept]\r\n1=D:\\APPS\\A.TXT|D:\\APPS\\A.TXT.KEPT\r\n\r\n[Folders]\r\n1=D:\\APPS\r\n";
  const std::vector<Case> cases = {
      {"another program's files", {{"README.TXT", "other"}, {"TaskMan.Exe", "other"}}, nullptr,
       {"D:\\APPS\\README.TXT", "D:\\APPS\\TaskMan.Exe"}},
      {"the product's own bytes", {{"README.TXT", "readme"}, {"TaskMan.Exe", "tasks"}}, nullptr, {}},
      {"as long as a file, but other bytes", {{"README.TXT", "readmE"}}, nullptr, {"D:\\APPS\\README.TXT"}},
      {"the user's data and a file that goes elsewhere", {{"DESKTOP.DTP", "x"}, {"QUELMAR.HLP", "x"}}, nullptr, {}},
      {"the fixed names",
       {{"UnInstal.Exe", "x"}, {QM_RegistryScriptCopyName, "x"}, {QM_ArchiveName, "x"}, {QM_MainExeName, "x"}},
       nullptr,
       {"D:\\APPS\\" QM_MainExeName, "D:\\APPS\\" QM_ArchiveName, "D:\\APPS\\" QM_RegistryScriptCopyName, "D:\\APPS\\UnInstal.Exe"}},
      {"another program's UnInstal.Ini", {{"UnInstal.Ini", "[Setup]\r\nApp=Other\r\n"}}, nullptr,
       {"D:\\APPS\\UnInstal.Ini"}},
      {"this installer's record", {{"UnInstal.Ini", record}}, nullptr, {}},
      {"the archive of a run stopped while it joined the volumes, beside its record",
       {{"UnInstal.Ini", record}, {QM_ArchiveName, "part"}, {QM_MainExeName, "x"}}, nullptr,
       {"D:\\APPS\\" QM_MainExeName}},
      {"the archive beside another program's UnInstal.Ini",
       {{"UnInstal.Ini", "[Setup]\r\nApp=Other\r\n"}, {QM_ArchiveName, "x"}}, nullptr,
       {"D:\\APPS\\" QM_ArchiveName, "D:\\APPS\\UnInstal.Ini"}},
      {"an earlier installation in the folder", {{"README.TXT", "other"}, {QM_MainExeName, "x"}},
       "\"D:\\APPS\\UnInstal.Exe\"", {}},
      {"a file that waits to be deleted at the restart", {{QM_MainExeName, "x"}}, nullptr, {}, "D:\\APPS\\" QM_MainExeName},
      {"an installation elsewhere", {{"README.TXT", "other"}}, "C:\\QUELMAR\\UnInstal.Exe",
       {"D:\\APPS\\README.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    std::vector<CatalogRecord> records;
    for (const Entry& e : entries) records.push_back({e.name, e.offset, e.size});
    const std::vector<uint8_t> catalogue = CatalogBytes(records, static_cast<uint32_t>(product.size()));
    ASSERT_TRUE(ParseCatalogBytes(catalogue.data(), catalogue.size()).Ok());
    // The CRCs the installer's file states for its files.
    const Entry* e = entries;
    for (CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next, ++e) {
      Crc32 crc;
      crc.Add(product.data() + e->offset, e->size);
      entry->crc = crc.Value();
      entry->crcKnown = true;
    }
    for (const auto& [name, bytes] : c.files) sim::WriteFile("D:\\APPS\\" + name, bytes);
    if (c.entryCommand) sim::RegSetString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UnInstallString", c.entryCommand);
    if (!c.deletedAtRestart.empty()) {
      ASSERT_TRUE(MoveFileExA(c.deletedAtRestart.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    }
    WindowsDir = "C:\\WINDOWS";
    DestinationDir = "D:\\APPS";
    EXPECT_EQ(ForeignFilesInDestination(), c.foreign);
    ReleaseCatalog();
  }
}

TEST(ForeignFilesText, NamesAFewFilesAndCountsTheRest) {
  const std::string intro = "The directory D:\\APPS holds files of another program, which the installation would replace:";
  const std::string outro =
      "\r\nEach of them will be kept as a copy beside it and put back when " QM_ProductName " is removed.\r\n\r\n"
      "Do you want to install " QM_ProductName " into this directory anyway?";
  EXPECT_EQ(ForeignFilesText("D:\\APPS", {"D:\\APPS\\README.TXT", "D:\\APPS\\TaskMan.Exe"}),
            intro + "\r\n\r\nREADME.TXT\r\nTaskMan.Exe\r\n" + outro);
  std::vector<std::string> many;
  for (int k = 1; k <= 8; ++k) many.push_back("D:\\APPS\\FILE" + std::to_string(k) + ".DLL");
  EXPECT_EQ(ForeignFilesText("D:\\APPS", many),
            intro + "\r\n\r\nFILE1.DLL\r\nFILE2.DLL\r\nFILE3.DLL\r\nFILE4.DLL\r\nFILE5.DLL\r\nand 3 more\r\n" + outro);
}

}  // namespace
