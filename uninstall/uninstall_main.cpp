// UnInstal.Exe's entry point: the whole program is one removal, whose
// outcome is the exit code.
#include "platform/win.h"
#include "uninstall/uninstall_run.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return UninstallRun();
}
