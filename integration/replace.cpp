// Stand-in for the desktop replacement stage until it is written.
#include "integration/replace.h"

#include "setup/state.h"
#include "ui/centre.h"

OSVERSIONINFOA OsVersion{};

INT_PTR CALLBACK ReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Windows Interface");
      CentreOnScreen(dialog);
      SetFocus(GetDlgItem(dialog, 1));
      break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      if (LOWORD(wParam) == 1) {
        ReplaceTaskManager = IsDlgButtonChecked(dialog, 103) == 1;
        MakeActiveDesktop = IsDlgButtonChecked(dialog, 104) == 1;
        EndDialog(dialog, 1);
      }
      if (LOWORD(wParam) == 2) EndDialog(dialog, 0);
      break;
    case WM_DESTROY:
      EndDialog(dialog, 0);
      break;
  }
  return 0;
}

bool QueryOsVersion() {
  OsVersion = OSVERSIONINFOA{};
  OsVersion.dwOSVersionInfoSize = sizeof OsVersion;
  GetVersionExA(&OsVersion);
  return OsVersion.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void RegisterUninstall() {}
void CopyNtDriver() {}
void ReplaceTaskManagerApplet() {}
void InstallShell() {}
