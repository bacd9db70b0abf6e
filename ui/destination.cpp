// Stand-in for the destination stage until it is written: accepts the
// installer's own directory.
#include "ui/destination.h"

#include "setup/state.h"
#include "ui/centre.h"

INT_PTR CALLBACK DestinationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      DestinationDir = SourceDir;
      SetWindowTextA(dialog, "Destination Directory");
      CentreOnScreen(dialog);
      SetFocus(GetDlgItem(dialog, 104));
      break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      if (LOWORD(wParam) == 1) {
        char buffer[255] = {};
        SendDlgItemMessageA(dialog, 104, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        DestinationDir = buffer;
        EndDialog(dialog, 1);
      } else if (LOWORD(wParam) == 2) {
        EndDialog(dialog, 0);
      }
      break;
    case WM_DESTROY:
      EndDialog(dialog, 0);
      break;
  }
  return 0;
}

bool MakeDirectories(const std::string& path) {
  std::string dir = path;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (dir.size() < 3) return true;
  const DWORD attributes = GetFileAttributesA(dir.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  MakeDirectories(dir.substr(0, dir.find_last_of("\\:") + 1));
  CreateDirectoryA(dir.c_str(), nullptr);
  return true;
}
