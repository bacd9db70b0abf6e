#include "setup/state.h"

HINSTANCE Instance = nullptr;
std::string SourceDir;
std::string WindowsDir;
std::string DestinationDir;
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
HWND BackgroundWindow = nullptr;
HBITMAP LogoBitmap = nullptr;
ExplicitLifetime<std::unique_ptr<uint8_t[]>> ByteSourceBuffer;
ExplicitLifetime<std::unique_ptr<uint8_t[]>> ByteSinkBuffer;
ByteStreamProc DecoderRead = nullptr;
ByteStreamProc DecoderWrite = nullptr;
int32_t StageResult = 0;
bool SetupTerminated = false;
bool UserStoppedRun = false;
bool ReplaceTaskManager = false;
bool MakeActiveDesktop = false;
bool ArchiveCreatedByRun = false;
