// The one reset of a run's state: every module that carries state from one
// run to the next is put back here, in one order, so that a test that runs
// many installations in one process starts each as the process starts.
#include "integration/completion_steps.h"
#include "package/byte_streams.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/extract.h"
#include "package/pump.h"
#include "package/volumes.h"
#include "platform/rtl.h"
#include "setup/callback_guard.h"
#include "setup/config.h"
#include "setup/kept_files.h"
#include "setup/rename_list.h"
#include "setup/run_files.h"
#include "setup/setup_run.h"
#include "setup/stand_ins.h"
#include "setup/state.h"
#include "ui/meter.h"

void ResetSetupState() {
  // What holds system resources ends first, while the handles it gives back
  // are still the run's: the meter's drawing objects, the streams' files,
  // the rename list's file.
  EndMeter();
  EndByteStreams();
  CloseRenameList();
  ReleaseCatalog();
  TotalUnpackedSize = 0;
  Distribution = DistBlockFound{};
  // Then the records and the values of this file's header.
  ResetRunFiles();
  ResetKeptFiles();
  ResetStandIns();
  ResetStageSequence();
  ResetVolumesStage();
  ResetExtractStage();
  ResetPumpClock();
  ForgetEscapedError();
  SetupConfig = InitialSetupConfig();
  OsVersion = OSVERSIONINFOA{};
  FileMode = FileModeReadWrite;
  IOResult();  // clears the pending input/output error
  ContinueFlag = 1;
  Instance = nullptr;
  SourceDir.clear();
  WindowsDir.clear();
  DestinationDir.clear();
  ScreenWidth = ScreenHeight = 0;
  BackgroundWindow = nullptr;
  LogoBitmap = nullptr;
  ByteSourceBuffer.End();
  ByteSinkBuffer.End();
  DecoderRead = DecoderWrite = nullptr;
  StageResult = 0;
  SetupTerminated = false;
  UserStoppedRun = false;
  ReplaceTaskManager = MakeActiveDesktop = false;
  ArchiveCreatedByRun = false;
}
