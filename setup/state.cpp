#include "setup/state.h"

#include "package/byte_streams.h"
#include "package/distribution.h"
#include "setup/config.h"
#include "setup/kept_files.h"
#include "setup/run_files.h"
#include "setup/stand_ins.h"
#include "ui/meter.h"

HINSTANCE Instance = nullptr;
std::string SourceDir;
std::string WindowsDir;
std::string DestinationDir;
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
HWND BackgroundWindow = nullptr;
HBITMAP LogoBitmap = nullptr;
std::unique_ptr<uint8_t[]> ByteSourceBuffer;
std::unique_ptr<uint8_t[]> ByteSinkBuffer;
ByteStreamProc DecoderRead = nullptr;
ByteStreamProc DecoderWrite = nullptr;
int32_t StageResult = 0;
bool SetupTerminated = false;
bool UserStoppedRun = false;
bool ReplaceTaskManager = false;
bool MakeActiveDesktop = false;
bool ArchiveCreatedByRun = false;

void ResetSetupState() {
  SetupConfig = InitialSetupConfig();
  Instance = nullptr;
  SourceDir.clear();
  WindowsDir.clear();
  DestinationDir.clear();
  ScreenWidth = ScreenHeight = 0;
  BackgroundWindow = nullptr;
  LogoBitmap = nullptr;
  ByteSourceBuffer.reset();
  ByteSinkBuffer.reset();
  DecoderRead = DecoderWrite = nullptr;
  StageResult = 0;
  SetupTerminated = false;
  UserStoppedRun = false;
  ReplaceTaskManager = MakeActiveDesktop = false;
  ArchiveCreatedByRun = false;
  ResetRunFiles();
  ResetKeptFiles();
  ResetStandIns();
  ContinueFlag = 1;
  SinkWritten = 0;
  LastPercent = -1;
  Distribution = DistBlockFound{};
  ArchiveChecks = StreamChecks{};
}
