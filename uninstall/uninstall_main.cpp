// UnInstal.Exe's entry point: the whole program is one removal.
#include "platform/win.h"
#include "platform/win32/delay_load.h"
#include "uninstall/uninstall_run.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  TakeDelayLoadsFromSystemFolder();
  UninstallRun();
  return 0;
}
