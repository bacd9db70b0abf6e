// UnInstal.Exe's entry point: the whole program is one removal.
#include "platform/win.h"
#include "uninstall/uninstall_run.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  UninstallRun();
  return 0;
}
