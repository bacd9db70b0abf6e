// The process-wide state of one installer run. Each value has one writer,
// named beside it; everything runs on the one GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "package/lzh_unpack.h"
#include "platform/explicit_lifetime.h"
#include "platform/win.h"

extern HINSTANCE Instance;         // the program's module (start-up)
extern std::string SourceDir;      // the installer's directory with its trailing "\" (start-up)
extern std::string WindowsDir;     // the Windows directory, at most 255 characters (start-up)
extern std::string DestinationDir;  // the chosen installation directory (MAIN stage)
extern int32_t ScreenWidth;        // primary screen size in pixels (start-up)
extern int32_t ScreenHeight;
extern HWND BackgroundWindow;      // the full-screen owner of every stage dialog (start-up)
extern HBITMAP LogoBitmap;         // the "logo" bitmap resource (start-up)
// ByteStreamBufferSize bytes each, allocated at start-up, freed at the end:
// room for one piece of the decoder's streams (64 KB) and a little over.
extern ExplicitLifetime<std::unique_ptr<uint8_t[]>> ByteSourceBuffer;
extern ExplicitLifetime<std::unique_ptr<uint8_t[]>> ByteSinkBuffer;
constexpr int ByteStreamBufferSize = 64 * 1024 + 16;
extern ByteStreamProc DecoderRead;   // ByteSource (start-up)
extern ByteStreamProc DecoderWrite;  // ByteSink (start-up)
extern int32_t StageResult;        // the value the last stage dialog ended with; 1 = proceed
extern bool SetupTerminated;       // the run was stopped (stage sequence)
// The user chose to stop the run: Yes to the exit question, Cancel at a
// disk prompt (UserConfirmsExit, the volume stage; cleared at start-up).
// A stopped run without it was stopped by an error.
extern bool UserStoppedRun;
extern bool ReplaceTaskManager;    // REPLACE options (cleared at start-up, set by REPLACE)
extern bool MakeActiveDesktop;

// The volume stage created the archive (so that the termination clean-up
// deletes nothing that was there before). Every other file and folder the
// run creates is recorded by setup/run_files.h and setup/stand_ins.h.
extern bool ArchiveCreatedByRun;

// Puts every value above and the state of every module the run uses back as
// at process start (a test runs many installations in one process): the
// meter, the byte streams with their files, the rename list (closed), the
// catalogue, the distribution block, the records of setup/run_files.h and
// setup/kept_files.h, the stand-ins, the stage sequence, the guard's escaped
// error, SetupConfig, OsVersion, FileMode, the pending IOResult and ContinueFlag
// (setup/reset_state.cpp). A module that gains state gains its line there.
void ResetSetupState();
