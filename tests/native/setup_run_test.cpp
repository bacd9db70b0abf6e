// The run itself, with every stage replaced by a stand-in that shows its
// dialog, does what the test asks of that stage when it opens, and ends
// with 1 on OK and 0 on Cancel.
#include "setup/setup_run.h"

#include <functional>
#include <new>

#include "package/lzh_unpack.h"
#include "platform/dll_search.h"
#include "platform/exception.h"
#include "platform/raise.h"
#include "setup/completion.h"
#include "setup/config.h"
#include "setup/exit_codes.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/run_files.h"
#include "setup/stand_ins.h"
#include "setup/single_run.h"
#include "sim_fixture.h"
#include "qm_product.h"
#include "tests/native/dist_fixture.h"

namespace {

// Runs SetupRun from start-up to the last prompt in the simulated Windows, with scripted answers,
// and checks the dialogs shown, the files left, the rename list and the closing actions.
// StageProcedures is pointed at StandIn, which calls the stage's OnOpen hook as its dialog opens;
// the default hooks choose the destination, write the archive and write the main executable. Hooks
// and run share globals such as DestinationDir and MainExeCreatedByRun. After each StartWorld,
// Prepare has to put the installer file back and reset the hooks before the script is laid down
// and SetupRun called.
const char* const kStageNames[StageCount] = {"MAIN", "LICENSE", "IPROGRESS", "PROGRESS", "GROUP", "REPLACE"};
// What a test wants done when a stage opens, indexed by StageIndex like kStageNames; an empty
// entry does nothing.
std::function<void()> OnOpen[StageCount];

// The stage is a template argument, so each stage gets a plain function that fits the Windows
// callback type, with S picking the name and the hook.
template <StageIndex S>
INT_PTR CALLBACK StandIn(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // OnDialog looks a dialog up by its caption, so the scripts can name the stages as kStageNames
    // does.
    SetWindowTextA(dialog, kStageNames[S]);
    if (OnOpen[S]) OnOpen[S]();
  } else if (message == WM_COMMAND && (LOWORD(wParam) == 1 || LOWORD(wParam) == 2)) {
    // Buttons 1 and 2 are IDOK and IDCANCEL; Cancel ends with 0, not with its own id.
    EndDialog(dialog, LOWORD(wParam) == 1 ? 1 : 0);
  }
  return 0;
}

// The destination the stand-in chooses: the product's own folder on C:.
const char* const kDest = "C:\\" QM_DefaultDestinationFolder;
// The main executable, and the name it is written under beside an earlier one.
const std::string kExe = QM_MainExeName;
const std::string kStandInExe = ChangeExtension(QM_MainExeName, ".$$$");
std::string InDest(const std::string& name) { return JoinPath(kDest, name); }
const char* const kWinInit = "C:\\WINDOWS\\WININIT.INI";
const std::string kTerminated = QM_MsgTerminated;

// Stand-ins that leave behind what the real stages would.
void ChooseDestination() {
  DestinationDir = kDest;
  CreateDirectoryA(kDest, nullptr);
}
void AssembleArchive() {
  sim::WriteFile(JoinPath(DestinationDir, SetupConfig.ArchiveName), "archive");
  ArchiveCreatedByRun = true;
}
// Writes the new main executable, under the ".$$$" name with its rename line
// when an earlier one is there, and the shell program when it is another file.
void ExtractMainExe() {
  std::string path = JoinPath(DestinationDir, SetupConfig.MainExeName);
  if (sim::Exists(path)) {
    SetupConfig.MainExeName = ChangeExtension(SetupConfig.MainExeName, ".$$$");
    const std::string newPath = JoinPath(DestinationDir, SetupConfig.MainExeName);
    sim::WriteFile(newPath, "new exe");
    StandInWritten(newPath);
    AddRename(path, newPath);
  } else {
    sim::WriteFile(path, "new exe");
    NoteFileCreated(path);
  }
  // A product whose shell program is a file of its own ships it too.
  const std::string shell = JoinPath(DestinationDir, QM_ShellProgramName);
  if (!sim::Exists(shell)) {
    sim::WriteFile(shell, "shell program");
    NoteFileCreated(shell);
  }
}

class SetupRunTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    Prepare();
  }
  // The installer file and the stand-in stages, in the world started last.
  void Prepare() {
    sim::WriteFile("A:\\SETUP.EXE", distfix::SmallSetup());
    StageProcedures = {StandIn<StageMain>, StandIn<StageLicense>, StandIn<StageVolumes>,
                       StandIn<StageExtract>, StandIn<StageGroup>, StandIn<StageReplace>};
    for (auto& f : OnOpen) f = nullptr;
    OnOpen[StageMain] = ChooseDestination;
    OnOpen[StageVolumes] = AssembleArchive;
    OnOpen[StageExtract] = ExtractMainExe;
  }
  void TearDown() override {
    ResetStageProcedures();
    SimTest::TearDown();
  }

  // The stage dialogs shown, in order.
  static std::vector<std::string> Dialogs() {
    std::vector<std::string> shown;
    for (const auto& e : sim::Events()) {
      // The prefix "dialog " is 7 characters long, so "dialog MAIN" gives "MAIN".
      if (e.rfind("dialog ", 0) == 0) shown.push_back(e.substr(7));
    }
    return shown;
  }
  static std::string WinInit() { return sim::ReadFile(kWinInit).value_or("<missing>"); }
};

sim::Step Ok(const char* stage) { return sim::OnDialog(stage, {sim::Press(1)}); }
sim::Step Cancel(const char* stage) { return sim::OnDialog(stage, {sim::Press(2)}); }
sim::Step Terminated() { return sim::Answer(QM_ProductName, kTerminated, IDOK); }

// The script gives the answers in order and must be used up; terminated also decides whether the
// archive and the executable are expected to be gone.
struct RunCase {
  const char* name;
  std::vector<sim::Step> script;
  std::vector<std::string> dialogs;  // stage dialogs shown, in order
  bool terminated;
};

TEST_F(SetupRunTest, EachStageCancelledInTurnStopsTheRunThereExceptGroupAndReplace) {
  const std::vector<std::string> all = {"MAIN", "LICENSE", "IPROGRESS", "PROGRESS", "GROUP", "REPLACE"};
  const std::vector<RunCase> cases = {
      {"MAIN", {Cancel("MAIN"), Terminated()}, {"MAIN"}, true},
      {"LICENSE", {Ok("MAIN"), Cancel("LICENSE"), Terminated()}, {"MAIN", "LICENSE"}, true},
      {"IPROGRESS", {Ok("MAIN"), Ok("LICENSE"), Cancel("IPROGRESS"), Terminated()},
       {"MAIN", "LICENSE", "IPROGRESS"}, true},
      {"PROGRESS", {Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Cancel("PROGRESS"), Terminated()},
       {"MAIN", "LICENSE", "IPROGRESS", "PROGRESS"}, true},
      {"GROUP",
       {Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Cancel("GROUP"), Ok("REPLACE"),
        sim::Answer(QM_ProductName, ShortCompletionText(), IDNO)},
       all, false},
      {"REPLACE",
       {Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Ok("GROUP"), Cancel("REPLACE"),
        sim::Answer(QM_ProductName, ShortCompletionText(), IDNO)},
       all, false},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    Prepare();
    sim::Script(c.script);
    SetupRun();
    EXPECT_TRUE(sim::ScriptDone());
    EXPECT_EQ(Dialogs(), c.dialogs);
    EXPECT_EQ(SetupTerminated, c.terminated);
    EXPECT_EQ(WinInit(), "[Rename]\r\n");
    // Whatever the stages left behind is removed on termination, and kept otherwise.
    EXPECT_EQ(sim::Exists(InDest(QM_ArchiveName)), !c.terminated);
    EXPECT_EQ(sim::Exists(InDest(kExe)), !c.terminated);
  }
}

TEST_F(SetupRunTest, TheDllSearchIsRestrictedBeforeAnythingElseOfTheRun) {
  sim::Script({Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Ok("GROUP"), Ok("REPLACE"),
               sim::Answer(QM_ProductName, ShortCompletionText(), IDNO)});
  SetupRun();
  const auto& events = sim::Events();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], "SetDefaultDllDirectories 0x00000800");
  EXPECT_EQ(events[1], "SetDllDirectoryA ''");
  EXPECT_EQ(events[2], "CreateMutexA Global\\" QM_MakerFolder " " QM_ProductName " Setup") << "one installation at a time";
  EXPECT_EQ(events[3], "window BVSETUP 'Installation'") << "the background window comes next";
  EXPECT_EQ(sim::DllSearch().defaultDirectories, std::optional<DWORD>(DllSearchSystemFolder));
  EXPECT_EQ(sim::DllSearch().dllDirectory, "");
}

// Another SETUP.EXE is under way (it holds the mutex): this one says so and
// ends before it makes a window or writes anything. Once the other has
// ended, a run goes ahead.
TEST_F(SetupRunTest, ASecondRunWhileOneIsUnderWaySaysSoAndEndsHavingWrittenNothing) {
  const std::string global = "CreateMutexA Global\\" QM_MakerFolder " " QM_ProductName " Setup";
  const std::string local = "CreateMutexA " QM_MakerFolder " " QM_ProductName " Setup";
  const struct {
    const char* system;
    bool globalNamespace;
    std::vector<std::string> claims;
  } cases[] = {
      {"Windows 2000 and later", true, {global}},
      {"a system without the global namespace", false, {global, local}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    sim::Config config;
    config.globalNamespace = c.globalNamespace;
    StartWorld(config);
    Prepare();
    SingleRun underWay = ClaimSingleRun();
    ASSERT_TRUE(underWay.mutex);
    ASSERT_FALSE(underWay.otherRunning);
    const size_t before = sim::Events().size();
    sim::Script({sim::Answer(QM_ProductName,
                             "An installation of " QM_ProductName " is already running.\r\n"
                             "Please finish it before you start the Setup program again.",
                             IDOK)});
    EXPECT_EQ(SetupRun(), SetupCouldNotStart);
    EXPECT_TRUE(sim::ScriptDone());
    std::vector<std::string> events(sim::Events().begin() + static_cast<std::ptrdiff_t>(before),
                                    sim::Events().end());
    ASSERT_EQ(events.size(), 3 + c.claims.size());
    EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.end() - 1), c.claims);
    EXPECT_EQ(events.back().rfind("box '" QM_ProductName "'", 0), 0u) << events.back() << ": no window before it";
    EXPECT_FALSE(sim::Exists(kWinInit)) << "nothing written";

    underWay.mutex.reset();
    sim::Script({Cancel("MAIN"), Terminated()});
    SetupRun();
    EXPECT_EQ(Dialogs(), std::vector<std::string>{"MAIN"});
  }
}

TEST_F(SetupRunTest, TheTerminationMessageIsOwnedByTheBackgroundWithTheProductCaption) {
  sim::Script({Cancel("MAIN"), Terminated()});
  SetupRun();
  EXPECT_EQ(sim::Events().back().rfind("box '" QM_ProductName "'|'" + kTerminated + "'|0|owned", 0), 0u) << sim::Events().back();
}

TEST_F(SetupRunTest, AMissingMainTemplateEndsTheRunSilentlyWithTheHeaderWritten) {
  sim::RemoveTemplate("MAIN");
  EXPECT_EQ(SetupRun(), SetupCouldNotStart);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(WinInit(), "[Rename]\r\n");
  EXPECT_FALSE(SetupTerminated);
  EXPECT_EQ(ByteSourceBuffer->get(), nullptr);
}

TEST_F(SetupRunTest, MissingTemplatesSkipLicenseButStopTheLaterStages) {
  struct Case { const char* missing; std::vector<sim::Step> script; std::vector<std::string> dialogs; };
  const std::vector<Case> cases = {
      {"LICENSE",
       {Ok("MAIN"), Ok("IPROGRESS"), Ok("PROGRESS"), Ok("GROUP"), Ok("REPLACE"),
        sim::Answer(QM_ProductName, ShortCompletionText(), IDNO)},
       {"MAIN", "IPROGRESS", "PROGRESS", "GROUP", "REPLACE"}},
      {"IPROGRESS", {Ok("MAIN"), Ok("LICENSE"), Terminated()}, {"MAIN", "LICENSE"}},
      {"GROUP", {Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Terminated()},
       {"MAIN", "LICENSE", "IPROGRESS", "PROGRESS"}},
      {"REPLACE", {Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Ok("GROUP"), Terminated()},
       {"MAIN", "LICENSE", "IPROGRESS", "PROGRESS", "GROUP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    StartWorld();
    Prepare();
    sim::RemoveTemplate(c.missing);
    sim::Script(c.script);
    SetupRun();
    EXPECT_TRUE(sim::ScriptDone());
    EXPECT_EQ(Dialogs(), c.dialogs);
  }
}

TEST_F(SetupRunTest, CompletionPromptDependsOnReplaceResultOptionsAndTheExeName) {
  struct Case {
    const char* name;
    bool earlierInstall;  // a main executable is at the destination before the run
    bool replaceOk;
    bool option;  // REPLACE leaves an option set
    bool restartPrompt;
  };
  const Case cases[] = {
      {"no options, fresh install", false, true, false, false},
      {"no options after a .$$$ extraction", true, true, false, true},
      {"options ticked", false, true, true, true},
      {"options ticked then Cancel", false, false, true, false},
      {"Cancel after a .$$$ extraction", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    Prepare();
    if (c.earlierInstall) sim::WriteFile(InDest(kExe), "old exe");
    OnOpen[StageReplace] = [&] { MakeActiveDesktop = c.option; };
    const std::string prompt = c.restartPrompt ? RestartPromptText() : ShortCompletionText();
    std::vector<sim::Step> script = {Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Ok("GROUP"),
                                     c.replaceOk ? Ok("REPLACE") : Cancel("REPLACE"),
                                     sim::Answer(QM_ProductName, prompt, IDNO)};
    if (c.restartPrompt) script.push_back(sim::Answer(QM_ProductName, RunPromptText(), IDNO));
    sim::Script(script);
    SetupRun();
    EXPECT_TRUE(sim::ScriptDone());
    EXPECT_TRUE(sim::ShellExecutes().empty());
    EXPECT_EQ(sim::RebootRequests(), 0);
  }
}

TEST_F(SetupRunTest, RestartYesClosesTheListAndRequestsARestart) {
  sim::WriteFile(InDest(kExe), "old exe");
  sim::Script({Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Ok("GROUP"), Ok("REPLACE"),
               sim::Answer(QM_ProductName, RestartPromptText(), IDYES)});
  SetupRun();
  EXPECT_EQ(sim::RebootRequests(), 1);
  EXPECT_EQ(WinInit(), "[Rename]\r\n" + std::string(kDest) + "\\" + kExe + "=" + std::string(kDest) + "\\" + kStandInExe + "\r\n");
  EXPECT_EQ(sim::ReadFile(InDest(kExe)), "old exe");
}

TEST_F(SetupRunTest, RunYesStartsTheProductInItsDestinationAfterRestartNo) {
  sim::WriteFile(InDest(kExe), "old exe");
  sim::Script({Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Ok("GROUP"), Ok("REPLACE"),
               sim::Answer(QM_ProductName, RestartPromptText(), IDNO), sim::Answer(QM_ProductName, RunPromptText(), IDYES)});
  SetupRun();
  ASSERT_EQ(sim::ShellExecutes().size(), 1u);
  EXPECT_EQ(sim::ShellExecutes()[0].file, InDest(kExe));
  EXPECT_EQ(sim::ShellExecutes()[0].dir, kDest);
  EXPECT_EQ(SetupConfig.MainExeName, kExe);
}

TEST_F(SetupRunTest, ShortPromptYesStartsTheProduct) {
  sim::Script({Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Ok("PROGRESS"), Ok("GROUP"), Ok("REPLACE"),
               sim::Answer(QM_ProductName, ShortCompletionText(), IDYES)});
  SetupRun();
  ASSERT_EQ(sim::ShellExecutes().size(), 1u);
  EXPECT_EQ(sim::ShellExecutes()[0].file, InDest(kExe));
}

TEST_F(SetupRunTest, TerminationAfterADollarExtractionDeletesOnlyTheNewFileAndWithdrawsItsLine) {
  sim::WriteFile(InDest(kExe), "old exe");
  sim::WriteFile(kWinInit, "[Rename]\r\nC:\\OTHER.DLL=C:\\OTHER.NEW\r\n");
  sim::Script({Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), Cancel("PROGRESS"), Terminated()});
  SetupRun();
  EXPECT_EQ(sim::ReadFile(InDest(kExe)), "old exe");
  EXPECT_FALSE(sim::Exists(InDest(kStandInExe)));
  EXPECT_FALSE(sim::Exists(InDest(QM_ArchiveName)));
  EXPECT_EQ(WinInit(), "[Rename]\r\nC:\\OTHER.DLL=C:\\OTHER.NEW\r\n");
  // The delayed move registered with the line finds no source any more.
  for (const sim::PendingMove& move : sim::PendingMoves()) EXPECT_FALSE(sim::Exists(move.source)) << move.source;
  sim::Restart();
  EXPECT_EQ(sim::ReadFile(InDest(kExe)), "old exe");
}

TEST_F(SetupRunTest, TerminationKeepsFilesThisRunDidNotCreate) {
  // An earlier installation at the destination (licence declined during a
  // reinstallation), and files of these names beside the installer, which is
  // where the destination points while MAIN is open.
  struct Case { const char* name; std::vector<sim::Step> script; const char* dir; };
  const Case cases[] = {
      {"declined licence on reinstall", {Ok("MAIN"), Cancel("LICENSE"), Terminated()}, kDest},
      {"cancelled MAIN", {Cancel("MAIN"), Terminated()}, "A:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    Prepare();
    OnOpen[StageMain] = [&] {
      DestinationDir = SourceDir;
      if (std::string(c.dir) != "A:\\") ChooseDestination();
    };
    sim::WriteFile(JoinPath(c.dir, kExe), "old exe");
    sim::WriteFile(JoinPath(c.dir, QM_ArchiveName), "old archive");
    sim::Script(c.script);
    SetupRun();
    EXPECT_EQ(sim::ReadFile(JoinPath(c.dir, kExe)), "old exe");
    EXPECT_EQ(sim::ReadFile(JoinPath(c.dir, QM_ArchiveName)), "old archive");
  }
}

TEST_F(SetupRunTest, AnErrorEscapingAStageIsReportedThenTheRunIsCleanedUp) {
  struct Case {
    const char* what;
    std::function<void()> thrower;
    const char* caption;
    const char* report;
  };
  const Case cases[] = {
      {"the installer's own", [] { throw EInOutError(5, "I/O error 5"); }, "Application Error",
       "EInOutError: I/O error 5."},
      {"a failed allocation", [] { throw std::bad_alloc(); }, "Application Error", "EOutOfMemory: Out of memory."},
      // A failed operation on a named file is told by the file and what
      // happened to it, whatever the code says.
      {"a file whose folder was deleted", [] { throw EInOutError(3, "I/O error 3", "C:\\GONE\\" QM_MainExeName); },
       "Error", QM_ProductName " was unable to install its files.\r\nThe folder C:\\GONE does not exist."},
      {"the rename list", [] { throw EInOutError(101, "I/O error 101", "C:\\WINDOWS\\WinInit.Ini"); }, "Error",
       QM_ProductName " was unable to install its files.\r\nThe file C:\\WINDOWS\\WinInit.Ini cannot be written."},
      // Raised, as the shipped programs do, rather than thrown: the stage's
      // procedure returns, and the run reports and cleans up the same way.
      {"raised by the decoder", [] { Raise(ElzhException("LZH : Cannot get memory for dictionary tables")); },
       "Application Error", "ElzhException: LZH : Cannot get memory for dictionary tables."},
      {"raised naming a file", [] { Raise(EInOutError(3, "I/O error 3", "C:\\GONE\\" QM_MainExeName)); }, "Error",
       QM_ProductName " was unable to install its files.\r\nThe folder C:\\GONE does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    Prepare();
    OnOpen[StageExtract] = [&] {
      ExtractMainExe();
      // An exit the user had confirmed does not make the error a cancel.
      UserStoppedRun = true;
      c.thrower();
    };
    sim::Script({Ok("MAIN"), Ok("LICENSE"), Ok("IPROGRESS"), sim::Answer(c.caption, c.report, IDOK), Terminated()});
    EXPECT_EQ(SetupRun(), SetupFailed);
    EXPECT_TRUE(SetupTerminated);
    EXPECT_FALSE(sim::Exists(InDest(kExe)));
    EXPECT_FALSE(sim::Exists(InDest(QM_ArchiveName)));
    EXPECT_EQ(WinInit(), "[Rename]\r\n");
    EXPECT_FALSE(RenameListOpen());
  }
}

TEST_F(SetupRunTest, StartUpReadsTheScreenTheInstallerFolderAndTheWindowsDirectory) {
  sim::Config config;
  config.screenWidth = 1024;
  config.screenHeight = 768;
  config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
  config.windowsDir = "C:\\WINNT";
  StartWorld(config);
  Prepare();
  sim::WriteFile(config.modulePath, distfix::SmallSetup());
  sim::RemoveTemplate("MAIN");
  SetupRun();
  EXPECT_EQ(ScreenWidth, 1024);
  EXPECT_EQ(ScreenHeight, 768);
  EXPECT_EQ(SourceDir, "D:\\DIST\\DISK1\\");
  EXPECT_EQ(WindowsDir, "C:\\WINNT");
  EXPECT_EQ(sim::ReadFile("C:\\WINNT\\WININIT.INI").value_or(""), "[Rename]\r\n");
  HWND background = sim::FindWindowByCaption("Installation");
  ASSERT_NE(background, nullptr);
  RECT r{};
  GetWindowRect(background, &r);
  EXPECT_EQ(r.right - r.left, 1024);
  EXPECT_EQ(r.bottom - r.top, 768);
}

}  // namespace
