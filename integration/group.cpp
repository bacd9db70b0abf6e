#include "integration/group.h"

#include <string>

#include "platform/exception.h"
#include "platform/regini.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "ui/centre.h"
#include "ui/destination.h"
#include "ui/unit1.h"

namespace {

const char ExplorerKey[] = "Software\\microsoft\\windows\\currentversion\\explorer";
const char MakerKey[] = "Software\\Brevanto";
const char MakerFolder[] = "Brevanto";

// Entry fields are read through a 255-byte buffer: at most 254 characters.
constexpr int EntryBufferSize = 255;

std::string ReadEntry(HWND dialog) {
  char buffer[EntryBufferSize] = {};
  SendDlgItemMessageA(dialog, GroupEntry, WM_GETTEXT, EntryBufferSize, reinterpret_cast<LPARAM>(buffer));
  buffer[EntryBufferSize - 1] = 0;
  return buffer;
}

void SetEntry(HWND dialog, const std::string& text) {
  SendDlgItemMessageA(dialog, GroupEntry, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The current user's Start menu Programs folder; "" when it cannot be read.
std::string ProgramsFolder() {
  try {
    TRegIniFile registry(ExplorerKey);
    return registry.ReadString("Shell Folders", "programs", "");
  } catch (const Exception&) {
    return "";
  }
}

void Initialise(HWND dialog) {
  SetWindowTextA(dialog, "Program Group");
  CentreOnScreen(dialog);
  SetEntry(dialog, JoinPath(JoinPath(ProgramsFolder(), MakerFolder), SetupConfig.ShortcutName));
  SetFocus(GetDlgItem(dialog, IDOK));
}

void Browse(HWND dialog) {
  if (const auto chosen = BrowseDirectory(ReadEntry(dialog))) SetEntry(dialog, *chosen);
}

void Accept(HWND dialog) {
  const std::string folder = ReadEntry(dialog);
  try {
    TRegIniFile registry(MakerKey);
    registry.WriteString(SetupConfig.ShortcutName, "LNKDir", folder);
  } catch (const Exception&) {
    // The record is for the product's own use; the stage goes on without it.
  }
  if (!DirectoryExists(folder)) MakeDirectories(folder);
  SetupConfig.ShortcutName = JoinPath(folder, SetupConfig.ShortcutName);
  EndDialog(dialog, 1);
}

}  // namespace

INT_PTR CALLBACK GroupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog);
      break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Accept(dialog);
          break;
        case IDCANCEL:
          EndDialog(dialog, 0);
          break;
        case GroupBrowseButton:
          Browse(dialog);
          break;
      }
      break;
    case WM_DESTROY:
      EndDialog(dialog, 0);
      break;
  }
  return 0;
}
