#include "integration/group.h"

#include <string>

#include "platform/regini.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "qm_product.h"
#include "setup/paths.h"
#include "ui/centre.h"
#include "ui/destination.h"
#include "ui/entry_text.h"
#include "ui/stage_buttons.h"
#include "ui/unit1.h"

namespace {

const char MakerFolder[] = QM_MakerFolder;

// The current user's Start menu Programs folder; "" when it cannot be read.
std::string ProgramsFolder() {
  TRegIniFile registry(ExplorerKey);
  return registry.ReadString(ShellFoldersSection, ProgramsValue, "");
}

void Initialise(HWND dialog) {
  SetWindowTextA(dialog, "Program Group");
  CentreOnScreen(dialog);
  SetEntryText(dialog, GroupEntry, JoinPath(JoinPath(ProgramsFolder(), MakerFolder), SetupConfig.ShortcutName));
  // The focus stays on OK because the procedure returns 0 for WM_INITDIALOG; a nonzero result
  // would let Windows set the focus itself.
  SetFocus(GetDlgItem(dialog, IDOK));
}

void Browse(HWND dialog) {
  if (const auto chosen = BrowseDirectory(ReadEntryText(dialog, GroupEntry))) {
    SetEntryText(dialog, GroupEntry, *chosen);
  }
}

void Accept(HWND dialog) {
  const std::string folder = ReadEntryText(dialog, GroupEntry);
  {
    // The record is for the product's own use; a failed write is dropped.
    TRegIniFile registry(MakerRegistryKey);
    // Must come before ShortcutName is changed below: here it is still the plain name that serves
    // as the subkey.
    registry.WriteString(SetupConfig.ShortcutName, GroupFolderValue, folder);
  }
  if (!DirectoryExists(folder)) MakeDirectories(folder);
  // From here on ShortcutName includes the folder, so running Accept again would join the folder
  // to an already joined path.
  SetupConfig.ShortcutName = JoinPath(folder, SetupConfig.ShortcutName);
  EndDialog(dialog, 1);
}

}  // namespace

INT_PTR CALLBACK GroupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog);
      break;
    default:
      AnswerStageButtons(dialog, message, wParam, {IDOK, Accept, IDCANCEL, false, GroupBrowseButton, Browse});
      break;
  }
  return 0;
}
