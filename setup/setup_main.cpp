// SETUP.EXE's entry point: the whole program is one installer run, whose
// outcome is the exit code.
#include "platform/win.h"
#include "setup/setup_run.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return SetupRun();
}
