#include "ui/unit1.h"

#include <algorithm>
#include <memory>

#include "format/ascii_case.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "setup/callback_guard.h"
#include "setup/paths.h"
#include "setup/state.h"
#include "ui/browser_draw.h"
#include "ui/centre.h"
#include "ui/dpi.h"

TForm1* Form1 = nullptr;

namespace {

// The form's layout in pixels of its client area at 96 DPI.
constexpr int ClientWidth = 253, ClientHeight = 266;
// RECT holds edges, so each bound is written as left, top, left + width, top + height; this list
// is 212 by 179.
constexpr RECT ListBounds{21, 42, 21 + 212, 42 + 179};
constexpr RECT ComboBounds{20, 16, 20 + 212, 16 + 21};
constexpr int ComboDropHeight = 160;  // the dropped-down list below the selector
constexpr RECT Button1Bounds{47, 233, 47 + 75, 233 + 25};
constexpr RECT Button2Bounds{130, 233, 130 + 75, 233 + 25};
constexpr int FontHeight = 12;  // character height of "Arial"
constexpr int ListItemHeight = 16;
constexpr int ComboFieldHeight = 15;  // the selector's field inside its frame
constexpr int ComboFrame = 6;         // the frame above and below the field
constexpr int LevelIndent = 8;        // per level of the directory list
constexpr int DriveLetters = 26;      // A: to Z:, one bit each in GetLogicalDrives
static_assert(ComboFieldHeight + ComboFrame == ComboBounds.bottom - ComboBounds.top, "the selector is 21 pixels high");
static_assert(ListItemHeight >= RowIconSize, "a row holds its picture");

// The form that ShowModal runs (one at a time).
TForm1* Shown = nullptr;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z'; }
std::string Root(char drive) { return std::string(1, drive) + ":\\"; }

// The components of `text` after resolving "." and ".." onto `parts`.
void AppendComponents(const std::string& text, std::vector<std::string>& parts) {
  // With parts A, B the text "..\C\.\D" gives A, C, D. Doubled separators yield empty components,
  // which are skipped, and ".." with nothing left to remove stays at the root.
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string part = text.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
}

std::string ProcessDirectory() {
  char buffer[MAX_PATH] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  // A return of the buffer size or more is the length needed, not a path, so it counts as failure,
  // like 0.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// The existing directory `name` in `dir` as spelt on disk, or nothing.
std::optional<std::string> DiskName(const std::string& dir, const std::string& name) {
  // FindFirstFileA would take these characters as a pattern and could return some other
  // directory's name.
  if (name.find_first_of("*?") != std::string::npos) return std::nullopt;
  WIN32_FIND_DATAA found{};
  if (!ScopedFindHandle(FindFirstFileA(JoinPath(dir, name).c_str(), &found))) return std::nullopt;
  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return std::string(found.cFileName);
}

// The visible subdirectories of `dir`, sorted without regard to case.
std::vector<std::string> Subdirectories(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  const ScopedFindHandle search(FindFirstFileA(JoinPath(dir, "*.*").c_str(), &found));
  // A directory that cannot be searched yields no names, so the list shows just the open path.
  if (!search) return names;
  // FindFirstFileA has already delivered the first entry, so the test comes after the body.
  do {
    const std::string name = found.cFileName;
    const DWORD a = found.dwFileAttributes;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) && name != "." &&
        name != "..") {
      names.push_back(name);
    }
  } while (FindNextFileA(search.get(), &found));
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
  return names;
}

// `r` (pixels at 96 DPI) at `dpi`.
RECT ScaledRect(const RECT& r, int dpi) {
  return {ScaledToDpi(r.left, dpi), ScaledToDpi(r.top, dpi), ScaledToDpi(r.right, dpi), ScaledToDpi(r.bottom, dpi)};
}

void Place(HWND control, const RECT& r, int dpi) {
  const RECT at = ScaledRect(r, dpi);
  MoveWindow(control, at.left, at.top, at.right - at.left, at.bottom - at.top, FALSE);
}

}  // namespace

// ---- the form ------------------------------------------------------------------------

TForm1::TForm1() {
  errorMode_ = SetErrorMode(SEM_FAILCRITICALERRORS);  // no "drive not ready" boxes
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < DriveLetters; ++i) {
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('A' + i);
    const UINT type = GetDriveTypeA(Root(letter).c_str());
    if (type != DRIVE_NO_ROOT_DIR) drives_.push_back({letter, type});
  }
  dpi_ = DisplayDpi();
  font_.reset(CreateFontA(-ScaledToDpi(FontHeight, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial"));

  char start = 0;
  const std::string current = ProcessDirectory();
  if (!current.empty() && Available(AsciiUpper(current[0]))) start = AsciiUpper(current[0]);
  for (const DriveEntry& d : drives_) {
    if (!start && d.type == DRIVE_FIXED) start = d.letter;
  }
  if (!start) start = drives_.empty() ? 'C' : drives_.front().letter;
  DriveComboBox1.Drive = start;
  DriveComboBox1.OnChange = DriveComboBox1Change;
  SetListDrive(start);
}

TForm1::~TForm1() { SetErrorMode(errorMode_); }

bool TForm1::Available(char letter) const {
  return std::any_of(drives_.begin(), drives_.end(), [&](const DriveEntry& d) { return d.letter == letter; });
}

std::string TForm1::CurrentDirectoryOf(char letter) const {
  if (const auto v = visited_.find(letter); v != visited_.end()) return v->second;
  const std::string current = ProcessDirectory();
  if (current.size() >= 2 && AsciiUpper(current[0]) == letter && current[1] == ':') return current;
  return Root(letter);
}

void TForm1::SetDrive(char letter) {
  if (Available(AsciiUpper(letter))) DriveComboBox1.Drive = AsciiUpper(letter);
  ShowDrives();
  if (DriveComboBox1.OnChange) DriveComboBox1.OnChange(this);
}

void TForm1::SetListDrive(char letter) { SetDirectory(CurrentDirectoryOf(AsciiUpper(letter))); }

void TForm1::SetDirectory(const std::string& path) {
  // Where the path starts: a drive and its components.
  char drive = 0;
  std::vector<std::string> parts;
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
    drive = AsciiUpper(path[0]);
    const std::string rest = path.substr(2);
    if (rest.empty() || !IsSeparator(rest[0])) {
      const std::string base = CurrentDirectoryOf(drive);
      if (base.size() > 3) AppendComponents(base.substr(3), parts);
    }
    AppendComponents(rest, parts);
  } else if (!(path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))) {
    const std::string current = ProcessDirectory();
    if (current.size() >= 3 && IsLetter(current[0]) && current[1] == ':') {
      drive = AsciiUpper(current[0]);
      if (path.empty() || !IsSeparator(path[0])) AppendComponents(current.substr(3), parts);
      AppendComponents(path, parts);
    }
  }
  // Network paths and paths on no available drive: the selector's root.
  if (!Available(drive)) {
    drive = DriveComboBox1.Drive;
    parts.clear();
  }

  DirectoryListBox1.Rows.clear();
  DirectoryListBox1.Rows.push_back({Root(drive), 0, true});
  std::string dir = Root(drive);
  for (const std::string& part : parts) {
    const std::optional<std::string> name = DiskName(dir, part);
    if (!name) break;
    dir = JoinPath(dir, *name);
    DirectoryListBox1.Rows.push_back({*name, static_cast<int>(DirectoryListBox1.Rows.size()), true});
  }
  const int depth = static_cast<int>(DirectoryListBox1.Rows.size());
  for (const std::string& name : Subdirectories(dir)) DirectoryListBox1.Rows.push_back({name, depth, false});

  DirectoryListBox1.Directory = dir;
  visited_[drive] = dir;
  DriveComboBox1.Drive = drive;
  ShowDrives();
  ShowDirectory();
}

int TForm1::ShowModal() {
  TForm1* const previous = Shown;
  // DialogProc is static and gets no form pointer, so the form must be in Shown before the dialog
  // is created. The earlier value is put back afterwards.
  Shown = this;
  const INT_PTR result = DialogBoxParamA(Instance ? Instance : GetModuleHandleA(nullptr), "TFORM1",
                                         GetActiveWindow(), DialogProc, 0);
  Shown = previous;
  // DialogBoxParamA returns -1 or 0 on failure, which counts as leaving without a choice.
  return result == 1 ? 1 : 2;
}

// ---- the dialog ----------------------------------------------------------------------

INT_PTR CALLBACK TForm1::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardDialog(dialog, message, [&]() -> INT_PTR {
    if (message == WM_MEASUREITEM) {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      const bool field = item->CtlType == ODT_COMBOBOX && item->itemID == static_cast<UINT>(-1);
      item->itemHeight = ScaledToDpi(field ? ComboFieldHeight : ListItemHeight, DisplayDpi());
      return TRUE;
    }
    return Shown ? Shown->Handle(dialog, message, wParam, lParam) : FALSE;
  });
}

INT_PTR TForm1::Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Comes first: Layout works through dialog_, and both refresh methods return without filling
      // anything while it is null.
      dialog_ = dialog;
      Layout();
      ShowDrives();
      ShowDirectory();
      CentreOnScreen(dialog);
      SetFocus(GetDlgItem(dialog, IdDirectoryListBox1));
      // FALSE tells the dialog manager to leave the focus on the list.
      return FALSE;
    case WM_DRAWITEM:
      Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IdDirectoryListBox1 && code == LBN_DBLCLK) {
        // Without a selection LB_GETCURSEL gives -1, which OpenRow ignores.
        OpenRow(static_cast<int>(SendDlgItemMessageA(dialog, IdDirectoryListBox1, LB_GETCURSEL, 0, 0)));
      } else if (id == IdDriveComboBox1 && code == CBN_SELCHANGE) {
        const LRESULT index = SendDlgItemMessageA(dialog, IdDriveComboBox1, CB_GETCURSEL, 0, 0);
        // The selector's index is used directly as an index into drives_, so both must keep the
        // same order.
        if (index >= 0 && index < static_cast<LRESULT>(drives_.size())) SetDrive(drives_[index].letter);
      } else if (id == IDOK) {
        // Enter: the form has no default button, so it opens the highlighted
        // row when the list has the focus, and does nothing elsewhere.
        if (GetFocus() == GetDlgItem(dialog, IdDirectoryListBox1)) {
          OpenRow(static_cast<int>(SendDlgItemMessageA(dialog, IdDirectoryListBox1, LB_GETCURSEL, 0, 0)));
        }
      } else if (id == IdButton1) {
        EndDialog(dialog, 1);
      } else if (id == IdButton2 || id == IDCANCEL) {  // IDCANCEL: the close box, Esc
        EndDialog(dialog, 2);
      }
      return TRUE;
    }
    case WM_DESTROY:
      // Later refresh calls then change the form's state without sending messages to a destroyed
      // window.
      dialog_ = nullptr;
      return FALSE;
  }
  return FALSE;
}

void TForm1::Layout() {
  RECT window{}, client{};
  GetWindowRect(dialog_, &window);
  GetClientRect(dialog_, &client);
  const int frameWidth = (window.right - window.left) - (client.right - client.left);
  const int frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
  SetWindowPos(dialog_, nullptr, 0, 0, ScaledToDpi(ClientWidth, dpi_) + frameWidth,
               ScaledToDpi(ClientHeight, dpi_) + frameHeight, SWP_NOMOVE | SWP_NOZORDER);
  Place(GetDlgItem(dialog_, IdDirectoryListBox1), ListBounds, dpi_);
  RECT combo = ComboBounds;
  combo.bottom += ComboDropHeight;
  Place(GetDlgItem(dialog_, IdDriveComboBox1), combo, dpi_);
  Place(GetDlgItem(dialog_, IdButton1), Button1Bounds, dpi_);
  Place(GetDlgItem(dialog_, IdButton2), Button2Bounds, dpi_);
  for (int id : {IdDirectoryListBox1, IdDriveComboBox1, IdButton1, IdButton2}) {
    SendDlgItemMessageA(dialog_, id, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  }
}

// Fills the selector once, then only moves its selection.
void TForm1::ShowDrives() {
  if (!dialog_) return;
  const LRESULT count = SendDlgItemMessageA(dialog_, IdDriveComboBox1, CB_GETCOUNT, 0, 0);
  if (count != static_cast<LRESULT>(drives_.size())) {
    SendDlgItemMessageA(dialog_, IdDriveComboBox1, CB_RESETCONTENT, 0, 0);
    for (const DriveEntry& d : drives_) {
      const std::string text = std::string(1, d.letter) + ":";
      SendDlgItemMessageA(dialog_, IdDriveComboBox1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  for (size_t i = 0; i < drives_.size(); ++i) {
    if (drives_[i].letter == DriveComboBox1.Drive) {
      // CB_SETCURSEL sends no CBN_SELCHANGE, so refreshing the selection does not come back as a
      // user's change.
      SendDlgItemMessageA(dialog_, IdDriveComboBox1, CB_SETCURSEL, i, 0);
    }
  }
}

void TForm1::ShowDirectory() {
  if (!dialog_) return;
  HWND list = GetDlgItem(dialog_, IdDirectoryListBox1);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int current = 0;
  for (size_t i = 0; i < DirectoryListBox1.Rows.size(); ++i) {
    const auto& row = DirectoryListBox1.Rows[i];
    // Items are added in the order of Rows, because Draw and OpenRow use the list's index to find
    // the row.
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
    // Open rows come before the subdirectories, so the last one met is the open directory itself,
    // and it gets the highlight.
    if (row.open) current = static_cast<int>(i);
  }
  SendMessageA(list, LB_SETCURSEL, current, 0);
}

void TForm1::OpenRow(int index) {
  const auto& rows = DirectoryListBox1.Rows;
  if (index < 0 || index >= static_cast<int>(rows.size())) return;
  // A separate string is needed because SetDirectory clears Rows, which would destroy a name still
  // referred to from there.
  std::string target;
  if (rows[index].open) {
    target = rows[0].name;
    // Joins the rows from the root down to the chosen one: with "C:\", DIR and SUB open, index 1
    // gives "C:\DIR", so choosing an ancestor moves up.
    for (int i = 1; i <= index; ++i) target = JoinPath(target, rows[i].name);
  } else {
    // A row that is not open is a direct child of the open directory.
    target = JoinPath(DirectoryListBox1.Directory, rows[index].name);
  }
  SetDirectory(target);
}

void TForm1::Draw(const DRAWITEMSTRUCT& item) {
  const int index = static_cast<int>(item.itemID);
  if (item.CtlID == IdDirectoryListBox1) {
    const auto& rows = DirectoryListBox1.Rows;
    if (index >= 0 && index < static_cast<int>(rows.size())) {
      const auto& row = rows[index];
      DrawRow(item, font_.get(), row.open ? RowIcon::OpenFolder : RowIcon::ClosedFolder,
              ScaledToDpi(row.level * LevelIndent, dpi_), row.name, dpi_);
    } else {
      DrawRow(item, font_.get(), RowIcon::ClosedFolder, 0, "", dpi_);
    }
  } else if (item.CtlID == IdDriveComboBox1) {
    if (index >= 0 && index < static_cast<int>(drives_.size())) {
      const DriveEntry& d = drives_[index];
      DrawRow(item, font_.get(), DriveIcon(d.letter, d.type), 0,
              std::string(1, d.letter) + ":   " + DriveKindText(d.letter, d.type), dpi_);
    } else {
      DrawRow(item, font_.get(), RowIcon::FixedDisk, 0, "", dpi_);
    }
  }
}

// ---- the unit's procedures -----------------------------------------------------------

void DriveComboBox1Change(TForm1* sender) { sender->SetListDrive(sender->DriveComboBox1.Drive); }

std::optional<std::string> BrowseDirectory(const std::string& text) {
  std::unique_ptr<TForm1> form(new TForm1);
  Form1 = form.get();
  // The drive is chosen first so that the fallback below opens the right root: for "D:\GONE", with
  // D: available and no such directory, the list opens "D:\".
  if (!text.empty()) Form1->SetDrive(text[0]);
  if (DirectoryExists(text)) {
    Form1->SetDirectory(text);
  } else {
    Form1->SetDirectory(std::string(1, Form1->DriveComboBox1.Drive) + ":\\");
  }
  std::optional<std::string> chosen;
  // Copies the directory out while the form still exists; a result of 2 leaves chosen empty.
  if (Form1->ShowModal() == 1) chosen = Form1->DirectoryListBox1.Directory;
  // The unique_ptr frees the form on return, so the global pointer is cleared before that.
  Form1 = nullptr;
  return chosen;
}
