// SETUP.EXE's entry point: the whole program is one installer run.
#include "platform/win.h"
#include "setup/setup_run.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SetupRun();
  return 0;
}
