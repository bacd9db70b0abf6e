// Tables of Win32 calls as the installer makes them: one row per call, with
// its set-up, its arguments, the result it must have and the last-error code
// it must leave. The same rows run against the simulation (natively, in
// tests/native/sim_tables_test.cpp) and against the system (the Windows
// program tests/wine/simtables.cpp, run under Wine by
// tests/wine/sim_tables_test.cpp), so that where the simulation and the
// system part, a row fails.
//
// The rows speak Win32 only: they compile against platform/win.h, which is
// the system's headers in the Windows builds and the simulation natively.
// Everything a row touches lies in a scratch folder (Root), under scratch
// registry keys (RegRoot under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE) or
// in windows the row makes; the backend empties them before each row.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win.h"

namespace tables {

// A UTF-16 literal of the platform's WCHAR.
#ifdef _WIN32
#define QM_WIDE(text) L##text
#else
#define QM_WIDE(text) u##text
#endif

// The scratch folder of the rows' files; rows name their paths in full
// ("C:\\QMT\\DIR\\FILE.TXT").
constexpr const char* Root = "C:\\QMT";
// The scratch key under each registry root.
constexpr const char* RegRoot = "Software\\QMTables";

// Last-error expectations that are not an error code.
constexpr DWORD Any = 0xFFFFFFFFu;   // not checked
constexpr DWORD Kept = 0x2BADF00Du;  // the call left the value set before it (the runner sets Kept)

// Error codes and results that the simulated headers do not name (the
// system's headers name them as macros, hence other names here).
namespace code {
constexpr DWORD WriteFault = 29;
constexpr DWORD ReadFault = 30;
constexpr DWORD BadNetPath = 53;
constexpr DWORD InvalidName = 123;
constexpr DWORD NegativeSeek = 131;
constexpr DWORD DirNotEmpty = 145;
constexpr DWORD NoSuchPrivilege = 1313;
constexpr DWORD PrivilegeNotHeld = 1314;
constexpr DWORD InvalidWindowHandle = 1400;
constexpr DWORD CannotFindWindowClass = 1407;
constexpr DWORD ClassDoesNotExist = 1411;
constexpr DWORD ControlIdNotFound = 1421;
constexpr HRESULT NotInitialized = static_cast<HRESULT>(0x800401F0u);  // CO_E_NOTINITIALIZED
constexpr HRESULT InvalidArg = static_cast<HRESULT>(0x80070057u);      // E_INVALIDARG
}  // namespace code

// The Windows family a row holds for. A row of one family states a
// difference that Windows itself has between its families.
enum class Family { Both, Nt, Windows95 };

// What a row's call reaches besides the system: helpers that leave the last
// error as they found it, so that a row can call them after the call it
// checks. Handles opened through it are closed when the row ends.
class Backend;
class Ctx {
 public:
  explicit Ctx(Backend& backend) : backend_(backend) {}
  ~Ctx();
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;

  // CreateFileA(path, access, share, OPEN_EXISTING or `disposition`); the
  // handle (or INVALID_HANDLE_VALUE) is kept and closed after the row.
  HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING);
  // Closes `handle` (from the row's own call) after the row.
  void Keep(HANDLE handle);
  // Forgets a handle the row closed itself.
  void Forget(HANDLE handle);
  // The bytes of the file at `path`, or "<none>" when it cannot be read.
  std::string Read(const std::string& path);
  // The names FindFirstFileA/FindNextFileA give for `pattern`, less "." and
  // "..", folders ending in "/", as SortedList; "<none>" when nothing matches.
  std::string Listing(const std::string& pattern);
  // The table window of the set-up ("window") and its controls ("control").
  HWND Window() const { return window_; }
  HWND Control(int id) const;
  // The shell link saved at `path` as "path=...;dir=...;show=N", or "<none>".
  std::string Link(const std::string& path);
  // Makes `dir` the current directory.
  void ChangeDirectory(const std::string& dir);
  // The system's Windows directory ("C:\\WINDOWS").
  std::string WindowsDirectory();

  // Runs one set-up line (see RunRow); "" when it worked, else why not.
  std::string SetUp(const std::string& line);

 private:
  Backend& backend_;
  std::vector<HANDLE> handles_;
  std::vector<std::pair<int, std::string>> classes_;  // controls made by the set-up: id, class
  HWND window_ = nullptr;
  bool com_ = false;
};

// The head of a row's call: CALL { return Bool(DeleteFileA("C:\\QMT\\F")); }
#define CALL []([[maybe_unused]] ::tables::Ctx & c) -> std::string

// What Wine does where it parts from Windows. The row's own result is the
// system's (and the simulation's); under Wine this one is expected instead,
// so that the difference stays known and checked.
struct WineDiffers {
  std::string result;
  DWORD error;
  const char* why;  // how Wine parts from Windows
};

struct Row {
  const char* what;                // the behaviour, in a few words
  std::vector<std::string> setup;  // set-up lines, run in order (see RunRow)
  std::string (*call)(Ctx&);       // makes the call and says what came of it
  std::string result;              // what the call must say
  DWORD error;                     // GetLastError() after the call, or Any or Kept
  Family family = Family::Both;
  std::optional<WineDiffers> wine = std::nullopt;
};

struct Table {
  const char* name;
  std::vector<Row> rows;
};

// The tables, one per area of the simulation.
const Table& FilesTable();     // files, handles, paths and short names, drives
const Table& FindTable();      // FindFirstFileA and its kin
const Table& IniTable();       // the profile (INI) calls
const Table& RegistryTable();  // the Reg* calls
const Table& ComTable();       // COM and the shell link
const Table& WindowTable();    // windows, controls and the message queue
const Table& SystemTable();    // version, token, privileges, code pages
std::vector<const Table*> AllTables();

// What differs between the simulation and the system; each program that
// runs the rows gives one.
class Backend {
 public:
  virtual ~Backend() = default;
  // An empty scratch world for the next row: no scratch folder or keys, no
  // table window, no posted messages, the current directory outside Root;
  // the system reports `family`. False when this backend cannot be that
  // family (the row is skipped).
  virtual bool Fresh(Family family) = 0;
  virtual void ChangeDirectory(const std::string& dir) = 0;
  // See Ctx::Link.
  virtual std::string Link(const std::string& path) = 0;
  // True when the system is Wine: rows that say how Wine differs expect that.
  virtual bool IsWine() const { return false; }
};

// The outcome of one row.
struct Outcome {
  enum Kind { Pass, Fail, Skip } kind = Pass;
  std::string detail;  // Fail: the difference; Skip: why; Pass: how Wine differs, if it does
};

// Runs `row` on a fresh world of `backend`: Root is created, the set-up
// lines run in order, the last error is set to Kept, the call runs, and its
// text and GetLastError() are compared with the row's. Set-up lines:
//   file PATH=BYTES           a file with these bytes (folders made as needed)
//   dir PATH                  a folder (and its parents)
//   open PATH ACCESS SHARE    an open handle kept for the row; ACCESS r, w or
//                             rw; SHARE - (none), r, w, rw or rwd
//   cd PATH                   the current directory
//   reg ROOT\KEY[|NAME=TEXT]  a key (HKCU or HKLM), and a string value in it
//   com                       CoInitialize for the row
//   window                    the table window: hidden, WS_POPUP, at 10,20,
//                             300 x 200; its procedure answers WM_USER+1
//                             with wParam * 2
//   control CLASS ID STYLE [TEXT]  a child of it at 5,6, 100 x 50 (STYLE hex,
//                             WS_CHILD added)
//   item ID TEXT              LB_ADDSTRING or CB_ADDSTRING to control ID
Outcome RunRow(const Row& row, Backend& backend);

// ---- texts of results -------------------------------------------------------
// The parts joined by blanks. The parts of a braced list are made in their
// order, so a row can write Join({Bool(TheCall()), c.Read(...)}).
std::string Join(std::initializer_list<std::string> parts);
std::string Bool(BOOL value);       // "TRUE" / "FALSE"
std::string Handle(HANDLE handle);  // "INVALID_HANDLE_VALUE", "NULL" or "handle"
std::string Window(HWND window);    // "NULL" or "window"
std::string Num(long long value);   // decimal
std::string Hex(DWORD value);       // "0x%08X"
std::string Guid(const GUID& id);   // "{00021401-0000-0000-C000-000000000046}"
// Names joined by blanks, in the order of their upper-case forms (the
// system gives no order of its own: NTFS sorts, FAT and Wine do not).
std::string SortedList(std::vector<std::string> names);
// A path with each component that is a generated short name (one with "~")
// and a valid 8.3 name in upper case written "8.3" plus its extension:
// "C:\\QMT\\8.3\\Quelmr.Exe", "C:\\QMT\\8.3.REG". A component with "~"
// that is no valid upper-case 8.3 name stays as it is.
std::string ShortShape(const std::string& path);

}  // namespace tables
