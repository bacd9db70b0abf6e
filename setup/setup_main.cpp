// SETUP.EXE's entry point: the whole program is one installer run.
#include "platform/win.h"
#include "platform/win32/delay_load.h"
#include "setup/setup_run.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  TakeDelayLoadsFromSystemFolder();
  SetupRun();
  return 0;
}
