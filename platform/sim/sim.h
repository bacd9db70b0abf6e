// The test side of the simulated platform: set up a world (sandbox folder,
// screen, Windows directory, OS family, registry), script the user, inject
// faults, and inspect what the installer did.
//
// Paths given here are Windows paths ("C:\WINDOWS\WININIT.INI"); drive X:
// maps to <sandbox>/x/ and lookups are case-insensitive, as on Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "simwin.h"

namespace sim {

// Raised by the simulation when the installer shows something no script
// step expects, or a step cannot be carried out. Deliberately not derived
// from the installer's own exception base, and a SimulationAbort, which the
// installer's guards let through: it ends the test at once with its message.
struct ScriptError : std::runtime_error, SimulationAbort {
  using std::runtime_error::runtime_error;
};

struct Config {
  int screenWidth = 800;
  int screenHeight = 600;
  int dpi = 96;  // the display's pixels per logical inch (GetDeviceCaps LOGPIXELSX, LOGPIXELSY)
  std::string windowsDir = "C:\\WINDOWS";  // "" makes GetWindowsDirectoryA fail
  bool ntFamily = true;                    // GetVersionExA platform id 2, else 1
  std::string modulePath = "A:\\SETUP.EXE";
  std::string currentDir = "C:\\";
  // The current folder of each other drive, as the system keeps one per
  // drive ("D:\\WORK" for 'D'); a drive not named here has its root.
  // Drive-relative paths ("D:FILE") start there.
  std::map<char, std::string> driveDirs;
  std::vector<char> drives = {'A', 'C', 'D'};  // available drive letters
  uint32_t msPerTickQuery = 1;                 // GetTickCount advances by this per call
  bool comAvailable = true;                    // CoCreateInstance of the shell link works
  // The DLL search calls that kernel32 exports: the 95 family and NT before
  // XP SP1 have neither, later systems up to Windows 7 without its loader
  // update only SetDllDirectoryA.
  bool hasSetDefaultDllDirectories = true;
  bool hasSetDllDirectory = true;
  // kernel32 exports GetDiskFreeSpaceExA (every system but the first of the
  // 95 family).
  bool hasGetDiskFreeSpaceEx = true;
  // Kernel object names may begin with "Global\" (Windows 2000 and later);
  // older systems refuse such a name.
  bool globalNamespace = true;
  // A 32-bit program on 64-bit Windows: kernel32 exports IsWow64Process and
  // it says so, and HKEY_LOCAL_MACHINE\Software opened without
  // KEY_WOW64_64KEY is Software\Wow6432Node. The test helpers below see the
  // registry as it is (the native view).
  bool wow64 = false;
};

// Starts a fresh world: empties `sandbox` (created when missing), the
// registry, the message queue, the script, the logs and the faults. The
// folders of the configured drives and of the Windows directory exist.
void Reset(const std::filesystem::path& sandbox, const Config& config = {});
const Config& CurrentConfig();
// Another program of the same world starts: GetModuleFileNameA names
// `winPath` from now on.
void SetModulePath(const std::string& winPath);

// ---- files -------------------------------------------------------------------
std::filesystem::path HostPath(const std::string& winPath);  // where a Windows path lives
void WriteFile(const std::string& winPath, const std::string& bytes);  // creates parents
std::optional<std::string> ReadFile(const std::string& winPath);       // nullopt when missing
bool Exists(const std::string& winPath);
// Faults. A path "in use" cannot be created, opened for writing or deleted
// (ERROR_SHARING_VIOLATION); reads of it still work.
void SetInUse(const std::string& winPath, bool inUse = true);
// The next reads (writes) of this file fail once `afterBytes` bytes have been
// read from (written to) it through any handle; ReadFile/WriteFile return FALSE.
void FailReadsAfter(const std::string& winPath, uint64_t afterBytes);
void FailWritesAfter(const std::string& winPath, uint64_t afterBytes);
// Every write beyond `bytes` in total (all files) fails with ERROR_DISK_FULL.
void SetDiskSpace(uint64_t bytes);
// From now on drive `drive` has `bytes` free: a write that would make the
// files on it take more stores what fits and fails with ERROR_DISK_FULL, a
// copy that does not fit fails whole, and deleting or emptying a file frees
// its bytes again. The free-space calls report what is left. A drive never
// set has plenty (PlentyOfSpace). Space is counted in bytes, the clusters
// the free-space calls report being of 4096 bytes.
void SetFreeSpace(char drive, uint64_t bytes);
constexpr uint64_t PlentyOfSpace = uint64_t{64} << 30;
// LocalAlloc returns nullptr (allocFails) and LocalFree reports a failure
// (freeFails) from now on.
void SetLocalMemoryFaults(bool allocFails, bool freeFails);
// Blocks from LocalAlloc not yet given back.
int LiveLocalBlocks();
// A directory that cannot be created (CreateDirectoryA fails).
void SetUncreatable(const std::string& winPath);
// A file this user may read but not change (its rights say so): writing,
// replacing, renaming or deleting it, or changing its attributes, fails with
// ERROR_ACCESS_DENIED. Read-only files (SetFileAttributesA) refuse the same
// changes but their attributes, and a read-only file stays when the start of
// Windows would delete it.
void SetChangeDenied(const std::string& winPath);
// The end of the installer's process at a chosen moment, as when it is
// killed: after every write, `when` is asked with the file's canonical path
// (upper case, "C:\\DIR\\FILE.TXT") and its size now; on true the write
// stands and ProcessKilled is thrown (once). The test catches it and calls
// EndProcess before it runs the installer again.
struct ProcessKilled : std::runtime_error, SimulationAbort {
  ProcessKilled() : std::runtime_error("the installer's process was killed") {}
};
void KillWhen(std::function<bool(const std::string& key, uint64_t size)> when);
// The same end after the program's `changes`-th change from now on to the
// disks or the registry: a file written, deleted, copied or renamed, a
// delayed move registered, an INI line written, a folder made or removed, a
// registry key deleted, a value set or deleted. The change stands,
// then ProcessKilled is thrown (once). A test that raises `changes` by one
// from 1 until the run ends unkilled has killed it after each of its steps.
void KillAfterChanges(uint64_t changes);
// The same end in the middle of the program's `change`-th change from now
// on (counted as KillAfterChanges counts), for the changes that the system
// makes in two steps, as a process killed between them leaves them: a copy
// (CopyFileA) leaves its target created and empty, an INI line written
// (WritePrivateProfileStringA, which rewrites the whole file) leaves the file
// emptied. Any other change stands, as with KillAfterChanges.
void KillInsideChange(uint64_t change);
// What the system does when a process ends: its handles are closed and its
// windows go; the disks, the registry and what waits for the restart stay.
void EndProcess();
// Delayed moves registered with MoveFileExA(..., MOVEFILE_DELAY_UNTIL_REBOOT),
// kept as the NT family keeps them: in the REG_MULTI_SZ value
// PendingFileRenameOperations of the key SYSTEM\CurrentControlSet\Control\Session
// Manager under HKEY_LOCAL_MACHINE ("\??\" before each path, "!" before a target that
// may be replaced, an empty target for a deletion), so that a program may
// read and change the list there. Without the rights to write that value the
// registration fails with ERROR_ACCESS_DENIED. flags holds
// MOVEFILE_DELAY_UNTIL_REBOOT and MOVEFILE_REPLACE_EXISTING as read back.
struct PendingMove { std::string source, target; DWORD flags; };
const std::vector<PendingMove>& PendingMoves();
// Starts Windows again, as far as the files are concerned: nothing is in use
// any more, and what waits for the restart is carried out as the configured
// family does it. The 95 family works through every line of every [Rename]
// section of WININIT.INI in the Windows directory, in file order: it deletes
// the target, then renames the source, if there is one, to the target's name
// ("NUL" as target deletes the source); the file is then set aside as
// WININIT.BAK. The NT family ignores WININIT.INI and carries out the delayed
// moves in order: an empty target deletes the source; a move whose source is
// missing, or that would cross drives (a rename cannot), is dropped without a
// trace, the target untouched; a deletion removes a file, or a directory that
// is empty by then. The delayed moves are cleared.
void Restart();

// ---- registry ------------------------------------------------------------------
void RegSetString(HKEY root, const std::string& keyPath, const std::string& name, const std::string& value);
std::optional<std::string> RegGetString(HKEY root, const std::string& keyPath, const std::string& name);
// The REG_DWORD value `name`; nothing when the key or the value is missing
// or the value is of another type.
std::optional<DWORD> RegGetDword(HKEY root, const std::string& keyPath, const std::string& name);
bool RegKeyExists(HKEY root, const std::string& keyPath);
// Models a user without the rights to change `root` (HKEY_LOCAL_MACHINE for
// a user who is not an administrator): creating keys there, opening them
// for writing and setting values fail with ERROR_ACCESS_DENIED; reads work.
void RegDenyWrites(HKEY root, bool denied = true);
bool RegWritesDenied(HKEY root);

// ---- the system ------------------------------------------------------------------
struct ShellExecuteCall { std::string verb, file, params, dir; int show; };
const std::vector<ShellExecuteCall>& ShellExecutes();
// ExitWindowsEx(EWX_REBOOT) calls that the system accepted: on the NT family
// only once SeShutdownPrivilege was enabled (else ERROR_PRIVILEGE_NOT_HELD).
int RebootRequests();
bool ShutdownPrivilegeEnabled();  // AdjustTokenPrivileges enabled SeShutdownPrivilege
// A shell link saved through IPersistFile::Save (kept as a small file in the sandbox).
struct Shortcut { std::string path, workingDir; int showCmd = 0; };
std::optional<Shortcut> ReadShortcut(const std::string& lnkWinPath);

// ---- the DLL search ------------------------------------------------------------
// What the program asked of the system's DLL search, through the calls it
// found with GetProcAddress. Each call is also logged in Events(), as
// "SetDefaultDllDirectories 0x00000800" and "SetDllDirectoryA ''".
struct DllSearchState {
  std::optional<DWORD> defaultDirectories;  // flags of the last SetDefaultDllDirectories
  std::optional<std::string> dllDirectory;  // folder of the last SetDllDirectoryA (NULL: back to nullopt)
};
const DllSearchState& DllSearch();

// ---- dialog templates ---------------------------------------------------------
// Templates come from the installer's resource script; a test can take one
// away to model a build without it.
void RemoveTemplate(const std::string& name);

// ---- the scripted user ------------------------------------------------------------
// A step is matched against what the installer puts up. Dialog steps run when
// the named dialog's message loop has nothing else to do. Box steps answer the
// next message box; the Do actions of a box step (set on Step::actions) run
// while the box is up, before it is answered. Pump steps fire from inside
// PeekMessageA once it has been called the given number of times while the
// dialog captioned so is the innermost one up.
struct Action {
  enum Kind { SetText, Check, Press, SelectItem, DoubleClickItem, Close, Call } kind;
  int id = 0;
  std::string text;
  bool checked = false;
  std::function<void()> call;  // for Call: runs test code (e.g. "insert a disk")
};
Action SetText(int id, const std::string& text);  // WM_SETTEXT to the control
Action Check(int id, bool checked = true);        // BM_SETCHECK
Action Press(int id);                // posts WM_COMMAND (id, BN_CLICKED) to the dialog
// Selects the first item of list or combo box `id` whose text equals `text`
// (ignoring case) and posts the selection-change notification; fails the
// test when there is no such item.
Action SelectItem(int id, const std::string& text);
Action DoubleClickItem(int id, const std::string& text);  // selects, then LBN_DBLCLK
Action Close();                      // Esc or the close box: WM_COMMAND IDCANCEL
Action Do(std::function<void()> f);  // runs test code, then carries on with the next action

struct Step {
  enum Kind { Dialog, Box, Pump } kind;
  std::string caption;             // Dialog: caption on screen; Box: expected caption
  std::optional<std::string> text;  // Box: expected text, exact
  std::optional<UINT> type;        // Box: expected MB_ flags, exact
  int answer = IDOK;               // Box: the button pressed
  int pumps = 0;                   // Pump: PeekMessageA calls after which the actions run
  std::vector<Action> actions;
};
Step OnDialog(const std::string& caption, std::vector<Action> actions);
Step Answer(const std::string& caption, const std::string& text, int answer);
Step AnswerAny(const std::string& caption, int answer);  // text not checked
Step AfterPumps(const std::string& caption, int pumps, std::vector<Action> actions);
void Script(std::vector<Step> steps);
void AddStep(Step step);
bool ScriptDone();  // every step has run
size_t StepsLeft();

// What happened, in order: "dialog MAIN", "box <caption>|<text>|<type> -> <answer>",
// "end MAIN 1", and the like.
const std::vector<std::string>& Events();
// Counts of PeekMessageA calls and of messages dispatched by DispatchMessageA.
uint64_t PeekCount();
uint64_t DispatchCount();
// ReadFile and WriteFile calls on an open file since the world was made, and
// the bytes they asked for.
struct FileCallCount {
  uint64_t calls = 0;
  uint64_t bytes = 0;
};
FileCallCount FileReads();
FileCallCount FileWrites();

// The windows that exist now (for tests of a dialog procedure in isolation).
HWND FindWindowByCaption(const std::string& caption);
std::string ControlText(HWND dialog, int id);
// Runs a dialog procedure outside a modal loop: creates the template's window
// and sends WM_INITDIALOG; the test then sends messages itself.
HWND CreateDialogForTest(const std::string& templateName, DLGPROC proc, HWND owner = nullptr);
bool DialogEnded(HWND dialog, INT_PTR* result = nullptr);

// ---- drawing ---------------------------------------------------------------------
// Every GDI drawing call, in order. Colours are those in force for the call.
struct GdiCall {
  std::string op;   // "FillRect", "Rectangle", "TextOut", "BitBlt", "FocusRect"
  RECT rect{};      // FillRect/Rectangle: the rectangle; BitBlt: x, y, x+w, y+h; TextOut: x, y, 0, 0
  COLORREF color = 0;   // FillRect: brush; Rectangle: brush; TextOut: text colour
  COLORREF color2 = 0;  // Rectangle: pen; TextOut: background colour
  int bkMode = 0;       // TextOut: OPAQUE or TRANSPARENT
  std::string text;     // TextOut: the text
  std::string font;     // TextOut: face of the selected font ("" when none)
  int fontHeight = 0, fontWeight = 0;
  bool fontItalic = false;
  HWND window = nullptr;  // the window whose DC was drawn on (nullptr for memory DCs)
  DWORD rop = 0;
};
const std::vector<GdiCall>& GdiCalls();
void ClearGdiCalls();
// The texts of the TextOut calls among GdiCalls, in order.
std::vector<std::string> GdiTexts();
// GDI objects and DCs that were made and not yet deleted or released.
int LiveGdiObjects();
int LiveDcs();

}  // namespace sim
