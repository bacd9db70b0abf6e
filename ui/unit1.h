// Unit1: the directory browser, the form TForm1 with its one instance Form1.
//
// The form is a modal dialog (template "TFORM1") laid out in pixels: the
// drive selector DriveComboBox1 above the directory list DirectoryListBox1,
// which shows the path from the drive's root down to the open directory and
// below it that directory's subdirectories. A double click on a row opens
// it, and so does Enter on the list. Button1 "Ok" closes the form with modal
// result 1; Button2 "Cancel", and closing the form (close box, Esc), with 2.
// Neither button is the form's default or cancel button.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/scoped.h"
#include "platform/win.h"

// Shows the browser started from `text` (an entry's text) and returns the
// directory open in DirectoryListBox1 when the user leaves with "Ok"; nothing
// on "Cancel" or when the form is closed. Creates Form1 for the call and
// frees it afterwards.
//
// The first character of `text` chooses the drive (either case); a character
// that is not an available drive, or an empty text, leaves the selector on
// its starting drive (see TForm1). The list then opens `text` when that names
// an existing directory, otherwise the root of the selector's drive. Nothing
// here fails: a drive that cannot be read shows its root alone.
std::optional<std::string> BrowseDirectory(const std::string& text);

// Control identifiers of the form's template.
constexpr int IdDirectoryListBox1 = 101;
constexpr int IdDriveComboBox1 = 102;
constexpr int IdButton1 = 103;
constexpr int IdButton2 = 104;

class TForm1;

// The drive selector: one of the available drives, by its upper-case letter.
struct TDriveComboBox {
  char Drive = 0;
  void (*OnChange)(TForm1* sender) = nullptr;  // fired by every change of Drive
};

// The directory list: the open directory, "C:\" for a root, else "C:\DIR\SUB"
// (no trailing backslash), and the rows it shows for it.
struct TDirectoryListBox {
  std::string Directory;
  struct Row {
    std::string name;   // "C:\" for the root, else a directory name as spelt on disk
    int level = 0;      // depth below the root
    bool open = false;  // a directory of the open path, not one of its subdirectories
  };
  std::vector<Row> Rows;
};

class TForm1 {
 public:
  // A form that is not shown yet: the available drives read, the selector on
  // its starting drive (that of the current directory when available, else
  // the first fixed drive, else the first drive), the list on that drive's
  // current directory. OnChange is DriveComboBox1Change. Its layout, font
  // and rows are given in pixels at 96 DPI and scaled to DisplayDpi.
  TForm1();
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  TDriveComboBox DriveComboBox1;
  TDirectoryListBox DirectoryListBox1;

  // Sets DriveComboBox1's drive to `letter`, then fires its OnChange. A letter that is
  // not an available drive keeps the current drive (the event still fires).
  void SetDrive(char letter);
  // Sets DirectoryListBox1's drive to `letter`: the list opens that drive's
  // current directory, the one it last showed there while this form lived,
  // at first the process's current directory when that is on the drive,
  // otherwise the root.
  void SetListDrive(char letter);
  // Opens `path` in DirectoryListBox1: made absolute ("X:rel" against the
  // drive's current directory, "\dir" and "rel" against the process's),
  // "." and ".." resolved, each directory spelt as on disk. Only the part
  // that exists is opened (at least the root); a path on no available drive
  // opens the root of the selector's drive. The selector follows the list
  // to its drive without an event.
  void SetDirectory(const std::string& path);

  // Runs the form as a modal dialog owned by the active window: 1 for "Ok",
  // 2 otherwise (also when the dialog cannot be made).
  int ShowModal();

  struct DriveEntry {
    char letter;
    UINT type;  // GetDriveTypeA
  };
  // The available drives (GetLogicalDrives), in letter order.
  const std::vector<DriveEntry>& Drives() const { return drives_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void Layout();
  void ShowDrives();
  void ShowDirectory();
  void OpenRow(int index);
  bool Available(char letter) const;
  std::string CurrentDirectoryOf(char letter) const;
  void Draw(const DRAWITEMSTRUCT& item);

  std::vector<DriveEntry> drives_;
  std::map<char, std::string> visited_;  // the directory last shown on each drive
  HWND dialog_ = nullptr;                // while shown
  ScopedGdiObject<HFONT> font_;
  int dpi_ = 96;  // the display's DPI, to which the layout in pixels is scaled
  UINT errorMode_ = 0;  // the process's error mode before the form
};

// The form while BrowseDirectory runs; nullptr otherwise.
extern TForm1* Form1;

// DriveComboBox1's change event: sets DirectoryListBox1's drive to
// DriveComboBox1's, so the list shows that drive's current directory.
void DriveComboBox1Change(TForm1* sender);
