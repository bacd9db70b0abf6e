// qmdrive: plays the user of a Windows program from a script of commands.
//
//   qmdrive.exe [script]     (no script, or "-": the commands come from stdin)
//
// One command a line; "#" starts a comment line. Arguments are separated by
// blanks; '...' is taken literally, "..." understands \r \n \t \\ \" (any
// other backslash stays as it is, so "C:\Program Files" needs no doubling).
// Times are milliseconds; a command that waits gives up after its own time or
// the default (20000, see "timeout"). Where the programs run slower than on
// a machine of their own (emulated), the environment variable
// QMDRIVE_WAIT_FACTOR=N lets every waiting command, and every message sent
// to the program, wait N times as long; "sleep" and the printed lines keep
// the script's own times. Captions match
// whole window texts.
//
//   start <exe> [workdir] [arg]    start the program under test (with one argument)
//   wait <caption> [ms]            a top-level window with that caption is shown
//                                  (the commands that act on a window also wait
//                                  until it is enabled and has the control)
//   gone <caption> [ms]            no shown window has that caption any more
//   if <caption> [ms] ... end      run the block only if such a window shows up in time
//   click <caption> <id>           post BM_CLICK to control id of that window
//   settext <caption> <id> <text>  WM_SETTEXT to control id
//   text <caption> <id> [expected] print a control's text; compare it when given
//   check|uncheck <caption> <id>   set or clear a check box
//   select <caption> <id> <item>   choose the item with that text (case ignored) in a
//                                  list or combo box, as a click on it does
//   dblclick <caption> <id> <item> choose it and double-click it (list boxes)
//   box <caption> <answer> [text]  answer a message box (IDOK IDCANCEL IDYES IDNO);
//                                  print its owner and text, compare the text when given
//   copy <src> <dst>               copy a file (insert a disk)
//   delete <path>                  delete a file (take a disk out)
//   hold <path> [shared] / release <path>
//                                  keep a file open without sharing ("in use"); with
//                                  "shared" others may still read it, as Windows keeps
//                                  the file of a running program
//   waitfile <pattern> <bytes> <like> [ms]
//                                  wait until a file that matches the pattern (wildcards
//                                  in the name only) is at least that long and begins
//                                  with the first 64 bytes of the file <like>; print its
//                                  name and size (the file being written is caught)
//   kill                           end the started program at once, as a crash would
//   suspend / resume               stop and restart the started program's main thread
//   fill <path>                    write a new file until its drive is full
//   shot <file.bmp> [caption]      let the windows finish painting, then capture the
//                                  whole screen as a 24-bit BMP; with a caption, only
//                                  while that window is shown (else "skipped")
//   sleep <ms>
//   waitexit [ms] [code]           wait for the started program; print its exit code,
//                                  compare it when given
//   timeout <ms>                   change the default time of the waiting commands
//   echo <text...>                 print a line (to mark places in the output)
//
// Each command prints one line of what it saw or did. The first failure
// prints "FAIL <line>: <why>" and ends the driver with exit code 1 (2 for a
// script it cannot read).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "screen_capture.h"

namespace {

// Control id of a message box's text, on Windows and Wine alike.
constexpr int MessageBoxTextId = 0xFFFF;
constexpr DWORD PollInterval = 25;
// Both times grow by the wait factor.
DWORD SendTimeout = 5000;
// A box whose text stays different from the expected one this long is final.
DWORD SettleTime = 1000;

DWORD WaitFactor = 1;  // QMDRIVE_WAIT_FACTOR
DWORD DefaultTimeout = 20000;
HANDLE Program = nullptr;
HANDLE ProgramThread = nullptr;  // the started program's main thread
std::set<HWND> AnsweredBoxes;
std::map<std::string, HANDLE> HeldFiles;
std::string CurrentLine;

struct Failure {
  std::string why;
};

[[noreturn]] void Fail(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  throw Failure{buffer};
}

void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  printf("\n");
  fflush(stdout);
}

// A text in single quotes with its control characters escaped, so that
// every printed thing stays on one line.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (unsigned char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 32) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else out += static_cast<char>(c);
  }
  return out + "'";
}

std::vector<std::string> Tokenize(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') { ++i; continue; }
    std::string token;
    if (line[i] == '\'') {
      size_t end = line.find('\'', i + 1);
      if (end == std::string::npos) Fail("unterminated '");
      token = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') { closed = true; break; }
        if (c == '\\' && i < line.size()) {
          char next = line[i];
          switch (next) {
            case 'r': token += '\r'; ++i; continue;
            case 'n': token += '\n'; ++i; continue;
            case 't': token += '\t'; ++i; continue;
            case '\\': token += '\\'; ++i; continue;
            case '"': token += '"'; ++i; continue;
            default: break;
          }
        }
        token += c;
      }
      if (!closed) Fail("unterminated \"");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
    }
    tokens.push_back(token);
  }
  return tokens;
}

DWORD ParseNumber(const std::string& text, const char* what) {
  char* end = nullptr;
  unsigned long value = strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end) Fail("%s must be a number, not %s", what, Quote(text).c_str());
  return value;
}

DWORD OptionalTime(const std::vector<std::string>& args, size_t index) {
  return index < args.size() ? ParseNumber(args[index], "time") * WaitFactor : DefaultTimeout;
}

std::string WindowText(HWND window) {
  // Top-level windows of another process: their stored caption, no message.
  char buffer[1024] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

std::string ClassOf(HWND window) {
  char buffer[256] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return buffer;
}

// The text of a control of another process (WM_GETTEXT is carried across
// processes); "" when the control does not answer in time.
std::string ControlText(HWND control) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, SendTimeout, &length))
    return "";
  std::vector<char> buffer(length + 2, 0);
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(control, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                           SMTO_ABORTIFHUNG, SendTimeout, &copied))
    return "";
  return std::string(buffer.data());
}

bool IsMessageBox(HWND window) {
  return ClassOf(window) == "#32770" && GetDlgItem(window, MessageBoxTextId) != nullptr;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// What is on screen, for failure messages: "'caption' [class], ...".
std::string ScreenSummary() {
  std::string out;
  for (HWND window : TopLevelWindows()) {
    if (!IsWindowVisible(window)) continue;
    if (!out.empty()) out += ", ";
    out += Quote(WindowText(window)) + " [" + ClassOf(window) + "]";
    if (!IsWindowEnabled(window)) out += " (disabled)";
  }
  return out.empty() ? "no windows" : out;
}

HWND FindShown(const std::string& caption, bool needEnabled) {
  for (HWND window : TopLevelWindows()) {
    if (!IsWindowVisible(window) || (needEnabled && !IsWindowEnabled(window))) continue;
    if (AnsweredBoxes.count(window)) continue;
    if (WindowText(window) == caption) return window;
  }
  return nullptr;
}

// A shown message box with that caption, not yet answered (a caption may
// be empty, as other windows' are: only message boxes count here).
HWND FindShownBox(const std::string& caption) {
  for (HWND window : TopLevelWindows())
    if (IsWindowVisible(window) && !AnsweredBoxes.count(window) && WindowText(window) == caption &&
        IsMessageBox(window))
      return window;
  return nullptr;
}

// Polls until the window is shown (and enabled, when it must take input);
// nullptr after the time.
HWND AwaitWindow(const std::string& caption, DWORD time, bool needEnabled = true) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = FindShown(caption, needEnabled)) return window;
    if (GetTickCount() - start >= time) return nullptr;
    Sleep(PollInterval);
  }
}

HWND RequireWindow(const std::string& caption, DWORD time) {
  HWND window = AwaitWindow(caption, time);
  if (!window)
    Fail("no window %s within %lu ms; on screen: %s", Quote(caption).c_str(),
         static_cast<unsigned long>(time), ScreenSummary().c_str());
  return window;
}

// Polls until the window is ready and has the control (a window may be shown
// before its controls are all created).
HWND RequireControl(const std::string& caption, const std::string& idText) {
  int id = static_cast<int>(ParseNumber(idText, "control id"));
  DWORD start = GetTickCount();
  HWND window = RequireWindow(caption, DefaultTimeout);
  for (;;) {
    if (HWND control = GetDlgItem(window, id)) return control;
    if (GetTickCount() - start >= DefaultTimeout) Fail("window %s has no control %d", Quote(caption).c_str(), id);
    Sleep(PollInterval);
    if (!IsWindow(window)) window = RequireWindow(caption, DefaultTimeout - (GetTickCount() - start));
  }
}

void RequireArgs(const std::vector<std::string>& args, size_t least, size_t most, const char* usage) {
  if (args.size() < least || args.size() > most) Fail("usage: %s", usage);
}

void Start(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 4, "start <exe> [workdir] [arg]");
  const std::string& exe = args[1];
  std::string workdir;
  if (args.size() > 2) {
    workdir = args[2];
  } else {
    size_t slash = exe.find_last_of("\\/");
    if (slash != std::string::npos) workdir = exe.substr(0, slash + 1);
  }
  std::string commandLine = "\"" + exe + "\"";
  if (args.size() > 3) commandLine += " " + args[3];
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      workdir.empty() ? nullptr : workdir.c_str(), &startup, &info))
    Fail("cannot start %s (error %lu)", Quote(exe).c_str(), GetLastError());
  if (ProgramThread) CloseHandle(ProgramThread);
  ProgramThread = info.hThread;
  if (Program) CloseHandle(Program);
  Program = info.hProcess;
  Say("start %s -> pid %lu", Quote(exe).c_str(), info.dwProcessId);
}

// A window that owns a modal dialog is disabled: waiting needs it shown only.
void Wait(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 3, "wait <caption> [ms]");
  DWORD time = OptionalTime(args, 2);
  HWND window = AwaitWindow(args[1], time, false);
  if (!window)
    Fail("no window %s within %lu ms; on screen: %s", Quote(args[1]).c_str(), static_cast<unsigned long>(time),
         ScreenSummary().c_str());
  Say("wait %s -> shown [%s]", Quote(args[1]).c_str(), ClassOf(window).c_str());
}

void Gone(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 3, "gone <caption> [ms]");
  DWORD time = OptionalTime(args, 2);
  DWORD start = GetTickCount();
  while (FindShown(args[1], false)) {
    if (GetTickCount() - start >= time)
      Fail("window %s still shown after %lu ms", Quote(args[1]).c_str(), static_cast<unsigned long>(time));
    Sleep(PollInterval);
  }
  Say("gone %s", Quote(args[1]).c_str());
}

void Click(const std::vector<std::string>& args) {
  RequireArgs(args, 3, 3, "click <caption> <id>");
  HWND control = RequireControl(args[1], args[2]);
  PostMessageA(control, BM_CLICK, 0, 0);
  Say("click %s %s", Quote(args[1]).c_str(), args[2].c_str());
}

// Sends a message to a control of the program. A program still busy (just
// started, or slow because it is emulated) is asked again until the default
// time has passed. False when it never answered.
bool SendWhileBusy(HWND control, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (SendMessageTimeoutA(control, message, wParam, lParam, SMTO_ABORTIFHUNG, SendTimeout, result)) return true;
    if (!IsWindow(control) || GetTickCount() - start >= DefaultTimeout) return false;
    Sleep(PollInterval);
  }
}

void SetText(const std::vector<std::string>& args) {
  RequireArgs(args, 4, 4, "settext <caption> <id> <text>");
  HWND control = RequireControl(args[1], args[2]);
  DWORD_PTR result = 0;
  if (!SendWhileBusy(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[3].c_str()), &result))
    Fail("control %s of %s did not take the text", args[2].c_str(), Quote(args[1]).c_str());
  Say("settext %s %s %s", Quote(args[1]).c_str(), args[2].c_str(), Quote(args[3]).c_str());
}

void Text(const std::vector<std::string>& args) {
  RequireArgs(args, 3, 4, "text <caption> <id> [expected]");
  HWND control = RequireControl(args[1], args[2]);
  std::string text = ControlText(control);
  if (args.size() > 3) {
    // The program may still be filling the control in: poll for the text.
    DWORD start = GetTickCount();
    while (text != args[3] && GetTickCount() - start < DefaultTimeout) {
      Sleep(PollInterval);
      text = ControlText(control);
    }
    if (text != args[3])
      Fail("control %s of %s reads %s, expected %s", args[2].c_str(), Quote(args[1]).c_str(),
           Quote(text).c_str(), Quote(args[3]).c_str());
  }
  Say("text %s %s %s", Quote(args[1]).c_str(), args[2].c_str(), Quote(text).c_str());
}

// The item texts of a list or combo box of another process (carried across
// processes for boxes that keep their strings); empty when it does not answer.
// Asked for in UTF-16: Wine hands the ANSI form of these messages across
// processes as UTF-16 all the same.
std::vector<std::string> ItemTexts(HWND control, bool combo) {
  std::vector<std::string> items;
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, SendTimeout, &count))
    return items;
  for (DWORD_PTR i = 0; i < count; ++i) {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, SendTimeout,
                        &length);
    std::vector<wchar_t> wide(static_cast<size_t>(length) + 2, 0);
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide.data()),
                        SMTO_ABORTIFHUNG, SendTimeout, &copied);
    char text[1024] = {};
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text, sizeof text - 1, nullptr, nullptr);
    items.emplace_back(text);
  }
  return items;
}

// Selects the item and tells the box's parent, as the box does when the user
// clicks (or double-clicks) the item.
void SelectItem(const std::vector<std::string>& args, bool doubleClick) {
  RequireArgs(args, 4, 4, doubleClick ? "dblclick <caption> <id> <item>" : "select <caption> <id> <item>");
  HWND control = RequireControl(args[1], args[2]);
  const bool combo = lstrcmpiA(ClassOf(control).c_str(), "ComboBox") == 0;
  // The program may still be filling the box in: poll for the item.
  DWORD start = GetTickCount();
  std::vector<std::string> items;
  int index = -1;
  for (;;) {
    items = ItemTexts(control, combo);
    for (size_t i = 0; i < items.size() && index < 0; ++i)
      if (lstrcmpiA(items[i].c_str(), args[3].c_str()) == 0) index = static_cast<int>(i);
    if (index >= 0 || GetTickCount() - start >= DefaultTimeout) break;
    Sleep(PollInterval);
  }
  if (index < 0) {
    std::string list;
    for (const std::string& item : items) list += " " + Quote(item);
    Fail("control %s of %s has no item %s; it holds:%s", args[2].c_str(), Quote(args[1]).c_str(),
         Quote(args[3]).c_str(), list.c_str());
  }
  DWORD_PTR result = 0;
  SendMessageTimeoutA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, SendTimeout, &result);
  const WORD code = combo ? CBN_SELCHANGE : doubleClick ? LBN_DBLCLK : LBN_SELCHANGE;
  PostMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
  Say("%s %s %s %s", doubleClick ? "dblclick" : "select", Quote(args[1]).c_str(), args[2].c_str(),
      Quote(args[3]).c_str());
}

void SetCheck(const std::vector<std::string>& args, bool checked) {
  RequireArgs(args, 3, 3, checked ? "check <caption> <id>" : "uncheck <caption> <id>");
  HWND control = RequireControl(args[1], args[2]);
  DWORD_PTR state = 0;
  SendWhileBusy(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0, &state);
  SendWhileBusy(control, BM_GETCHECK, 0, 0, &state);
  if ((state == BST_CHECKED) != checked)
    Fail("check box %s of %s did not change", args[2].c_str(), Quote(args[1]).c_str());
  Say("%s %s %s", checked ? "check" : "uncheck", Quote(args[1]).c_str(), args[2].c_str());
}

struct Answer {
  const char* name;
  int id;
};
constexpr Answer Answers[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDYES", IDYES}, {"IDNO", IDNO}};

void Box(const std::vector<std::string>& args) {
  RequireArgs(args, 3, 4, "box <caption> <IDOK|IDCANCEL|IDYES|IDNO> [text]");
  const std::string& caption = args[1];
  const Answer* answer = nullptr;
  for (const Answer& candidate : Answers)
    if (_stricmp(candidate.name, args[2].c_str()) == 0 || _stricmp(candidate.name + 2, args[2].c_str()) == 0)
      answer = &candidate;
  if (!answer) Fail("unknown answer %s (IDOK, IDCANCEL, IDYES or IDNO)", Quote(args[2]).c_str());
  const bool compare = args.size() > 3;

  // A box may be shown before its text is in place: wait for a shown box
  // whose text is there (and is the expected one, when given).
  DWORD start = GetTickCount();
  HWND box = nullptr;
  std::string text;
  HWND mismatched = nullptr;
  DWORD mismatchSince = 0;
  for (;;) {
    HWND candidate = FindShownBox(caption);
    if (candidate) {
      text = ControlText(GetDlgItem(candidate, MessageBoxTextId));
      if (!text.empty() && (!compare || text == args[3])) {
        box = candidate;
        break;
      }
      if (!text.empty()) {
        if (mismatched != candidate) {
          mismatched = candidate;
          mismatchSince = GetTickCount();
        } else if (GetTickCount() - mismatchSince >= SettleTime) {
          Fail("box %s reads %s, expected %s", Quote(caption).c_str(), Quote(text).c_str(),
               Quote(args[3]).c_str());
        }
      }
    }
    if (GetTickCount() - start >= DefaultTimeout) {
      if (mismatched)
        Fail("box %s reads %s, expected %s", Quote(caption).c_str(), Quote(text).c_str(),
             Quote(args[3]).c_str());
      Fail("no message box %s within %lu ms; on screen: %s", Quote(caption).c_str(),
           static_cast<unsigned long>(DefaultTimeout), ScreenSummary().c_str());
    }
    Sleep(PollInterval);
  }

  HWND owner = GetWindow(box, GW_OWNER);
  if (owner)
    Say("owner of %s: %s [%s]", Quote(caption).c_str(), Quote(WindowText(owner)).c_str(), ClassOf(owner).c_str());
  else
    Say("owner of %s: none", Quote(caption).c_str());
  HWND button = GetDlgItem(box, answer->id);
  if (!button) Fail("box %s %s has no %s button", Quote(caption).c_str(), Quote(text).c_str(), answer->name);
  AnsweredBoxes.insert(box);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer->id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  Say("box %s %s -> %s", Quote(caption).c_str(), Quote(text).c_str(), answer->name);

  // The next command may look for a box of the same caption: let this one go first.
  start = GetTickCount();
  while (IsWindow(box) && IsWindowVisible(box)) {
    if (GetTickCount() - start >= DefaultTimeout)
      Fail("box %s did not close after %s", Quote(caption).c_str(), answer->name);
    Sleep(PollInterval);
  }
}

void Copy(const std::vector<std::string>& args) {
  RequireArgs(args, 3, 3, "copy <src> <dst>");
  if (!CopyFileA(args[1].c_str(), args[2].c_str(), FALSE))
    Fail("cannot copy %s to %s (error %lu)", Quote(args[1]).c_str(), Quote(args[2]).c_str(), GetLastError());
  Say("copy %s %s", Quote(args[1]).c_str(), Quote(args[2]).c_str());
}

void Delete(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 2, "delete <path>");
  if (!DeleteFileA(args[1].c_str()))
    Fail("cannot delete %s (error %lu)", Quote(args[1]).c_str(), GetLastError());
  Say("delete %s", Quote(args[1]).c_str());
}

void Hold(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 3, "hold <path> [shared]");
  if (args.size() == 3 && args[2] != "shared") Fail("hold <path> [shared]: %s", Quote(args[2]).c_str());
  if (HeldFiles.count(args[1])) Fail("%s is already held", Quote(args[1]).c_str());
  const DWORD share = args.size() == 3 ? FILE_SHARE_READ : 0;
  HANDLE file = CreateFileA(args[1].c_str(), GENERIC_READ, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot open %s (error %lu)", Quote(args[1]).c_str(), GetLastError());
  bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  HeldFiles[args[1]] = file;
  Say("hold %s%s", Quote(args[1]).c_str(), created ? " (created empty)" : "");
}

// The first `count` bytes of a file ("" when it cannot be read).
std::string FileHead(const std::string& path, DWORD count) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string head(count, '\0');
  DWORD got = 0;
  if (!ReadFile(file, &head[0], count, &got, nullptr)) got = 0;
  CloseHandle(file);
  head.resize(got);
  return head;
}

void WaitFile(const std::vector<std::string>& args) {
  RequireArgs(args, 4, 5, "waitfile <pattern> <bytes> <like> [ms]");
  const std::string& pattern = args[1];
  const DWORD bytes = ParseNumber(args[2], "size");
  const std::string like = FileHead(args[3], 64);
  if (like.empty()) Fail("cannot read %s", Quote(args[3]).c_str());
  const size_t slash = pattern.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  const DWORD time = OptionalTime(args, 4);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < time) {
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (found.nFileSizeLow < bytes || FileHead(folder + found.cFileName, 64) != like) continue;
        FindClose(search);
        Say("waitfile %s %lu bytes", Quote(found.cFileName).c_str(), static_cast<unsigned long>(found.nFileSizeLow));
        return;
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    if (Program && WaitForSingleObject(Program, 0) == WAIT_OBJECT_0) {
      Fail("the program ended before a file %s grew", Quote(pattern).c_str());
    }
  }
  Fail("no file %s reached %lu bytes in %lu ms; on screen: %s", Quote(pattern).c_str(),
       static_cast<unsigned long>(bytes), static_cast<unsigned long>(time), ScreenSummary().c_str());
}

void Kill(const std::vector<std::string>& args) {
  RequireArgs(args, 1, 1, "kill");
  if (!Program) Fail("no program was started");
  if (!TerminateProcess(Program, 1)) Fail("cannot kill the program (error %lu)", GetLastError());
  WaitForSingleObject(Program, SendTimeout);
  Say("kill");
}

void Suspend(const std::vector<std::string>& args, bool suspend) {
  RequireArgs(args, 1, 1, suspend ? "suspend" : "resume");
  if (!ProgramThread) Fail("no program was started");
  const DWORD result = suspend ? SuspendThread(ProgramThread) : ResumeThread(ProgramThread);
  if (result == static_cast<DWORD>(-1)) Fail("cannot %s the program (error %lu)", args[0].c_str(), GetLastError());
  Say("%s", args[0].c_str());
}

void Fill(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 2, "fill <path>");
  HANDLE file = CreateFileA(args[1].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot create %s (error %lu)", Quote(args[1]).c_str(), GetLastError());
  const std::string block(4096, 'F');
  unsigned long total = 0;
  for (DWORD written = 0; WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) &&
                          written == block.size();) {
    total += written;
  }
  CloseHandle(file);
  Say("fill %s %lu bytes", Quote(args[1]).c_str(), total);
}

void Release(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 2, "release <path>");
  auto held = HeldFiles.find(args[1]);
  if (held == HeldFiles.end()) Fail("%s is not held", Quote(args[1]).c_str());
  CloseHandle(held->second);
  HeldFiles.erase(held);
  Say("release %s", Quote(args[1]).c_str());
}

// Lets every shown window finish painting: its thread answers a message
// once it is back in its message loop, then pending paints are carried out.
void SettleScreen() {
  for (int round = 0; round < 2; ++round) {
    for (HWND window : TopLevelWindows()) {
      if (!IsWindowVisible(window)) continue;
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored);
      RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    Sleep(100);
  }
}

// "shot <file> <caption>": the picture is kept only if that window was
// shown before and after the capture (for a window that may go by itself).
void Shot(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 3, "shot <file.bmp> [caption]");
  SettleScreen();
  const bool needWindow = args.size() > 2;
  if (needWindow && !FindShown(args[2], false)) {
    Say("shot %s skipped: %s is gone", Quote(args[1]).c_str(), Quote(args[2]).c_str());
    return;
  }
  const std::vector<DWORD> picture = GrabWholeScreen();
  if (picture.empty()) Fail("cannot capture the screen");
  if (needWindow && !FindShown(args[2], false)) {
    Say("shot %s skipped: %s is gone", Quote(args[1]).c_str(), Quote(args[2]).c_str());
    return;
  }
  if (!SaveScreenBmp(picture, args[1])) Fail("cannot write %s", Quote(args[1]).c_str());
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  Say("shot %s %dx%d", Quote(args[1]).c_str(), width, height);
}

void SleepFor(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 2, "sleep <ms>");
  Sleep(ParseNumber(args[1], "time"));
  Say("sleep %s", args[1].c_str());
}

void WaitExit(const std::vector<std::string>& args) {
  RequireArgs(args, 1, 3, "waitexit [ms] [code]");
  if (!Program) Fail("no program was started");
  DWORD time = OptionalTime(args, 1);
  if (WaitForSingleObject(Program, time) != WAIT_OBJECT_0)
    Fail("the program is still running after %lu ms; on screen: %s", static_cast<unsigned long>(time),
         ScreenSummary().c_str());
  DWORD code = 0;
  GetExitCodeProcess(Program, &code);
  Say("exit %lu", static_cast<unsigned long>(code));
  if (args.size() > 2 && code != ParseNumber(args[2], "exit code"))
    Fail("exit code %lu, expected %s", static_cast<unsigned long>(code), args[2].c_str());
}

void SetTimeout(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 2, "timeout <ms>");
  const DWORD time = ParseNumber(args[1], "time");
  DefaultTimeout = time * WaitFactor;
  Say("timeout %lu", static_cast<unsigned long>(time));
}

void Echo(const std::vector<std::string>& args) {
  std::string line = "echo";
  for (size_t i = 1; i < args.size(); ++i) line += " " + args[i];
  Say("%s", line.c_str());
}

// "if <caption> [ms]": true when the window shows up in time.
bool IfWindow(const std::vector<std::string>& args) {
  RequireArgs(args, 2, 3, "if <caption> [ms]");
  bool shown = AwaitWindow(args[1], OptionalTime(args, 2), false) != nullptr;
  Say("if %s -> %s", Quote(args[1]).c_str(), shown ? "shown" : "not shown, skipping to end");
  return shown;
}

void Run(const std::vector<std::string>& args) {
  const std::string& name = args[0];
  if (name == "start") Start(args);
  else if (name == "wait") Wait(args);
  else if (name == "gone") Gone(args);
  else if (name == "click") Click(args);
  else if (name == "settext") SetText(args);
  else if (name == "text") Text(args);
  else if (name == "check") SetCheck(args, true);
  else if (name == "uncheck") SetCheck(args, false);
  else if (name == "select") SelectItem(args, false);
  else if (name == "dblclick") SelectItem(args, true);
  else if (name == "box") Box(args);
  else if (name == "copy") Copy(args);
  else if (name == "delete") Delete(args);
  else if (name == "hold") Hold(args);
  else if (name == "release") Release(args);
  else if (name == "waitfile") WaitFile(args);
  else if (name == "kill") Kill(args);
  else if (name == "suspend") Suspend(args, true);
  else if (name == "resume") Suspend(args, false);
  else if (name == "fill") Fill(args);
  else if (name == "shot") Shot(args);
  else if (name == "sleep") SleepFor(args);
  else if (name == "waitexit") WaitExit(args);
  else if (name == "timeout") SetTimeout(args);
  else if (name == "echo") Echo(args);
  else Fail("unknown command %s", Quote(name).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Plain "\n" line ends, whatever reads our output.
  _setmode(_fileno(stdout), _O_BINARY);
  char factor[16] = "";
  if (GetEnvironmentVariableA("QMDRIVE_WAIT_FACTOR", factor, sizeof factor) > 0 && atoi(factor) > 1) {
    WaitFactor = static_cast<DWORD>(atoi(factor));
    DefaultTimeout *= WaitFactor;
    SendTimeout *= WaitFactor;
    SettleTime *= WaitFactor;
  }
  FILE* script = stdin;
  if (argc > 1 && strcmp(argv[1], "-") != 0) {
    script = fopen(argv[1], "rb");
    if (!script) {
      printf("FAIL cannot read the script %s\n", argv[1]);
      return 2;
    }
  }
  std::vector<std::string> lines;
  std::string line;
  for (int c; (c = fgetc(script)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);

  int skipDepth = 0;  // inside a skipped if-block: its nesting depth
  int openBlocks = 0;
  for (size_t number = 0; number < lines.size(); ++number) {
    CurrentLine = lines[number];
    try {
      std::vector<std::string> args = Tokenize(CurrentLine);
      if (args.empty() || args[0][0] == '#') continue;
      if (args[0] == "end") {
        if (openBlocks == 0) Fail("end without if");
        --openBlocks;
        if (skipDepth > 0) --skipDepth;
        continue;
      }
      if (skipDepth > 0) {
        if (args[0] == "if") {
          ++skipDepth;
          ++openBlocks;
        }
        continue;
      }
      if (args[0] == "if") {
        ++openBlocks;
        if (!IfWindow(args)) skipDepth = 1;
        continue;
      }
      Run(args);
    } catch (const Failure& failure) {
      printf("FAIL line %u (%s): %s\n", static_cast<unsigned>(number + 1), CurrentLine.c_str(), failure.why.c_str());
      fflush(stdout);
      return 1;
    }
  }
  if (openBlocks != 0) {
    printf("FAIL the script ends inside an if block\n");
    return 2;
  }
  Say("done");
  return 0;
}
