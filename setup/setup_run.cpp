#include "setup/setup_run.h"

#include <optional>
#include <string>

#include "integration/group.h"
#include "integration/replace.h"
#include "package/byte_streams.h"
#include "package/distribution.h"
#include "package/extract.h"
#include "package/volumes.h"
#include "platform/dll_search.h"
#include "platform/rtl.h"
#include "platform/win.h"
#include "setup/callback_guard.h"
#include "setup/completion.h"
#include "setup/config.h"
#include "setup/exit_codes.h"
#include "setup/file_failure.h"
#include "setup/kept_files.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/run_files.h"
#include "setup/single_run.h"
#include "setup/state.h"
#include "ui/background.h"
#include "ui/destination.h"
#include "ui/dpi.h"
#include "ui/license.h"
#include "ui/meter.h"

namespace {

// What a stage's missing template means for the run.
enum class MissingTemplate { EndRun, SkipStage, StopRun };
// What a stage's result means: anything but 1 stops the run, or the result
// only chooses the way forward.
enum class ResultRule { OneGoesOn, ChoosesPath };

StageIndex CurrentStage = StageMain;
// What the stages could not do that does not stop the run (the shortcut),
// named in the final prompt with the completion's own failures.
StepFailures StepsFailed;

// The window class of the full-screen background.
const char BackgroundClassName[] = "BVSetUp";
// WindowsDir is read through a buffer of this size: at most 255 characters.
constexpr UINT WindowsDirBufferSize = 256;

// Every stage dialog runs through this procedure, which hands each message
// to the stage's own procedure inside the guard at the system boundary.
INT_PTR CALLBACK GuardedStageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardDialog(dialog, message, [&] { return StageProcedures[CurrentStage](dialog, message, wParam, lParam); });
}

// The report of an error that escaped: a failed operation on a named file
// by that file and what happened to it, in the extraction's error box;
// anything else in the runtime's standard report.
void ReportEscapedError() {
  if (const std::optional<EscapedFileError> file = EscapedFileFailure()) {
    const std::string text = UnableToInstallText() + "\r\n" + FileFailureText(file->path, file->code);
    MessageBoxA(BackgroundWindow, text.c_str(), "Error", MB_OK);
    return;
  }
  ShowApplicationError(BackgroundWindow, EscapedErrorText().c_str());
}

struct Stage {
  StageIndex index;
  const char* templateName;
  MissingTemplate missing;
  ResultRule rule;
  bool shortcutOnOk;  // GROUP: a result of 1 is followed by the shortcut
};

const Stage Stages[] = {
    {StageMain, "MAIN", MissingTemplate::EndRun, ResultRule::OneGoesOn, false},
    {StageLicense, "LICENSE", MissingTemplate::SkipStage, ResultRule::OneGoesOn, false},
    {StageVolumes, "IPROGRESS", MissingTemplate::StopRun, ResultRule::OneGoesOn, false},
    {StageExtract, "PROGRESS", MissingTemplate::StopRun, ResultRule::OneGoesOn, false},
    {StageGroup, "GROUP", MissingTemplate::StopRun, ResultRule::ChoosesPath, true},
    {StageReplace, "REPLACE", MissingTemplate::StopRun, ResultRule::ChoosesPath, false},
};

// False when the installer's own file is damaged: that has been reported,
// and nothing has been written (the rename list is not opened).
bool StartUp() {
  WNDCLASSA windowClass{};
  windowClass.style = CS_PARENTDC;
  windowClass.lpfnWndProc = BackgroundWndProc;
  windowClass.lpszClassName = BackgroundClassName;

  SourceDir = ExtractFilePath(ModuleFileName());

  ByteSourceBuffer->reset(new uint8_t[ByteStreamBufferSize]);
  ByteSinkBuffer->reset(new uint8_t[ByteStreamBufferSize]);
  ReplaceTaskManager = false;
  MakeActiveDesktop = false;
  SetByteStreamBuffers(ByteSourceBuffer->get(), ByteSinkBuffer->get());
  DecoderRead = ByteSource;
  DecoderWrite = ByteSink;

  ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  ScreenHeight = GetSystemMetrics(SM_CYSCREEN);

  Instance = GetModuleHandleA(nullptr);
  windowClass.hInstance = Instance;
  RegisterClassA(&windowClass);
  BackgroundWindow = CreateWindowExA(0, BackgroundClassName, "Installation", WS_POPUP | WS_VISIBLE, 0, 0, ScreenWidth,
                                     ScreenHeight, nullptr, nullptr, Instance, nullptr);
  // The logo drawn for the display's DPI (ui/background.h).
  LogoBitmap = LoadBitmapA(Instance, LogoPictureFor(DisplayDpi()).name);

  char windowsDir[WindowsDirBufferSize] = {};
  if (!GetWindowsDirectoryA(windowsDir, WindowsDirBufferSize)) windowsDir[0] = 0;
  WindowsDir = windowsDir;

  SetupTerminated = false;
  if (!CheckOwnDistribution()) {
    MessageBoxA(BackgroundWindow, DamagedInstallerText().c_str(), SetupConfig.ProductName.c_str(), MB_OK);
    return false;
  }
  OpenRenameList();
  return true;
}

// Runs the stages; false when a missing MAIN template ends the run at once.
bool RunStages() {
  for (const Stage& stage : Stages) {
    HRSRC resource = FindResourceA(Instance, stage.templateName, RT_DIALOG);
    HGLOBAL loaded = resource ? LoadResource(Instance, resource) : nullptr;
    if (!loaded) {
      if (stage.missing == MissingTemplate::EndRun) return false;
      if (stage.missing == MissingTemplate::SkipStage) continue;
      SetupTerminated = true;
      return true;
    }
    CurrentStage = stage.index;
    StageResult = static_cast<int32_t>(
        DialogBoxParamA(Instance, stage.templateName, BackgroundWindow, GuardedStageProc, 0));
    FreeResource(loaded);
    if (ErrorEscaped()) {
      ReportEscapedError();
      SetupTerminated = true;
      return true;
    }
    if (stage.rule == ResultRule::ChoosesPath) {
      if (stage.shortcutOnOk && StageResult == 1 && !CreateProductShortcut()) {
        StepsFailed.push_back("The shortcut " + SetupConfig.ShortcutName + ".LNK could not be written.");
      }
      continue;
    }
    if (StageResult != 1) {
      SetupTerminated = true;
      return true;
    }
  }
  return true;
}

// The system changes after the last stage, then the final prompts, which
// name every step that could not be done. A restart is asked for when
// something waits for it: the shell, the 95 family's Task Manager, the
// registry script in the rename list, the main executable under its ".$$$"
// name, or the driver waiting beside one in use. The NT family's Task
// Manager (a registry value) needs none.
void CompletionBranch() {
  const bool nt = QueryOsVersion();
  StepFailures failed = StepsFailed;
  // The folders the stages made (the destination with its missing parents,
  // the program group's) go into the installation's record, outermost
  // first, for the removal to take back.
  for (const std::string& folder : RunCreatedFolders()) RecordCreatedFolder(DestinationDir, folder);
  RegisterUninstall();
  RememberDestination();
  if (nt) CopyNtDriver(failed);
  if (StageResult != 1) {
    ShortCompletionPrompt(failed);
    return;
  }
  if (ReplaceTaskManager) ReplaceTaskManagerApplet(failed);
  if (MakeActiveDesktop) InstallShell(failed);
  const bool taskManagerWaits =
      ReplaceTaskManager && (!nt || PendingSourceFor(RegistryScriptTarget()).has_value());
  const bool driverWaits = nt && PendingSourceFor(DriverTargetPath());
  const bool mainExeWaits = UpperCase(ExtractExtension(SetupConfig.MainExeName)) != ".EXE";
  if (MakeActiveDesktop || taskManagerWaits || driverWaits || mainExeWaits) {
    RestartPrompt(failed);
  } else {
    ShortCompletionPrompt(failed);
  }
}

// A stopped run schedules no replacement and leaves nothing it created:
// the archive, its temporaries, the files it put where none were, its
// stand-ins with their lines, and the folders it made, when empty. A file
// that was there before stays as it was, or whole in its new version;
// another program's file that it kept is put back.
void TerminationCleanUp() {
  if (ArchiveCreatedByRun) {
    const std::string archive = JoinPath(DestinationDir, SetupConfig.ArchiveName);
    if (FileExists(archive)) DeleteFileA(archive.c_str());
  }
  TakeBackRunFiles();
  PutBackKeptFiles();
  MessageBoxA(BackgroundWindow, SetupConfig.MsgTerminated.c_str(), SetupConfig.ProductName.c_str(), MB_OK);
}

// Ends what the run holds, in this order: the meter's drawing objects, the
// streams' files and buffers, the rename list's file.
void FinalCleanUp() {
  ForgetRunTemporaries();
  EndMeter();
  CloseByteStreams();
  ByteSourceBuffer.End();
  ByteSinkBuffer.End();
  CloseRenameList();
}

const std::array<DLGPROC, StageCount> OwnStageProcedures = {
    DestinationDlgProc, LicenseDlgProc, VolumesDlgProc, ExtractDlgProc, GroupDlgProc, ReplaceDlgProc};

}  // namespace

std::array<DLGPROC, StageCount> StageProcedures = OwnStageProcedures;

void ResetStageProcedures() { StageProcedures = OwnStageProcedures; }

void ResetStageSequence() {
  ResetStageProcedures();
  StepsFailed.clear();
  CurrentStage = StageMain;
}

int SetupRun() {
  // First of all, before any window or COM call can make the system load a
  // library: none may come from the folder the installer was started from.
  RestrictDllSearch();
  // Then, still before any window: one installation at a time, and none
  // while a removal runs. Such a run says so and ends, having written nothing.
  const SingleRun single = ClaimSingleRun();
  if (single.otherRunning) {
    MessageBoxA(nullptr, single.refusal.c_str(), SetupConfig.ProductName.c_str(), MB_OK);
    return SetupCouldNotStart;
  }
  ForgetEscapedError();
  StepsFailed.clear();
  UserStoppedRun = false;
  int exitCode = SetupInstalled;
  if (!StartUp()) {
    // A damaged installer ends as a damaged catalogue does, before any stage.
    SetupTerminated = true;
    TerminationCleanUp();
    exitCode = SetupCouldNotStart;
  } else if (!RunStages()) {
    exitCode = SetupCouldNotStart;
  } else if (SetupTerminated) {
    exitCode = UserStoppedRun && !ErrorEscaped() ? SetupCancelled : SetupFailed;
    TerminationCleanUp();
  } else {
    CompletionBranch();
    // An error in the background window while the final prompts were up:
    // the installation itself is complete, so there is nothing to take
    // back; the error is still reported.
    if (ErrorEscaped()) ReportEscapedError();
  }
  FinalCleanUp();
  return exitCode;
}
