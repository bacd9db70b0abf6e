// Windows and the message queue: the table window and its controls, their
// texts, list and combo boxes, check boxes, places and sizes, posting,
// peeking, dispatching and destroying.
#include <cstdint>

#include "tests/tables/table.h"

namespace tables {

namespace {

// Must stay equal to the number TableWindowProc tests for, which is written out there.
constexpr UINT Doubled = WM_USER + 1;  // the table window answers wParam * 2
// WM_USER is 0x0400, so this shows as "0405" in the texts Peek makes. The window procedure passes
// it to DefWindowProcA.
constexpr UINT Note = WM_USER + 5;     // a message nobody answers

// Edges, not sizes: a window at 10,20 of 300 x 200 gives "10,20,310,220", since the right and
// bottom edges lie just outside it.
std::string Rect(const RECT& r) {
  return Num(r.left) + "," + Num(r.top) + "," + Num(r.right) + "," + Num(r.bottom);
}

// Screen coordinates, for controls too. The set-up puts a control at 5,6 in a window at 10,20, so
// its corner is 15,26 and its 100 x 50 end at 115,76. MoveWindow to 1,2 with 30 x 40 gives
// "11,22,41,62" in the same way.
std::string WindowRect(HWND window) {
  RECT r{};
  // A failed call gives "FALSE", so it cannot be mistaken for an empty rectangle, which would read
  // "0,0,0,0".
  return GetWindowRect(window, &r) ? Rect(r) : "FALSE";
}

// Client coordinates start at 0,0, so the last two numbers are the width and height inside the
// frame. A border of one pixel on each side turns 100 x 50 into "0,0,98,48"; the table window has
// no frame and keeps 300 x 200.
std::string ClientRect(HWND window) {
  RECT r{};
  return GetClientRect(window, &r) ? Rect(r) : "FALSE";
}

// Length and text together, as in "9 New title", so that a count that does not fit the text is
// seen.
std::string Text(HWND window) {
  // Holds up to 63 characters and the terminator; a longer text would come back cut. Zeroed, so it
  // reads as an empty text if nothing is written.
  char buffer[64] = {};
  // Sent before Join is called, because the buffer must be filled by the time it is turned into a
  // string.
  const LRESULT n = SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return Join({Num(n), buffer});
}

// PeekMessageA and what it found: "TRUE 0x0405 7 9 window", "FALSE".
std::string Peek(Ctx& c, HWND filter, UINT remove) {
  // Takes at most one message off the queue and never waits. With PM_REMOVE each call moves on to
  // the next message; with PM_NOREMOVE the same one is found again.
  MSG msg{};
  // The two zeros mean no limit on message numbers. A null `filter` takes messages for any window
  // of the thread and those for none; a window as filter leaves the others' messages in the queue.
  if (!PeekMessageA(&msg, filter, 0, 0, remove)) return "FALSE";
  // Tells a WM_QUIT made by PostQuitMessage, which belongs to no window, from one posted to the
  // table window: the first ends in "NULL", the second in "window".
  const std::string target = msg.hwnd == nullptr ? "NULL" : msg.hwnd == c.Window() ? "window" : "other";
  // Hex gives "0x00000405" and substr(6) leaves "0405". The parameters follow in decimal, so a
  // Note posted with 7 and 9 reads "TRUE 0405 7 9 window".
  return Join({"TRUE " + Hex(msg.message).substr(6), Num(static_cast<long long>(msg.wParam)),
               Num(static_cast<long long>(msg.lParam)), target});
}

// Finds the control through its parent and id, so it serves the combo boxes as well as the lists;
// the caller must pick the LB_ or CB_ message that fits the class. An index of -1 has to be cast
// to WPARAM, which is unsigned.
LRESULT ToList(Ctx& c, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageA(c.Window(), id, message, wParam, lParam);
}

// Set-up lines that rows pick by index. The control comes first, because an "item" line fails
// until its control exists, and "window" has to stand before both. With both items in, the next
// one added gets index 2.
const char* const List[] = {"control LISTBOX 10 0x0", "item 10 alpha", "item 10 beta"};
// A row may leave the last line out: the CB_ADDSTRING row stops at "C:" and adds "D:" itself,
// which gives index 2 and a count of 3.
const char* const Combo[] = {"control COMBOBOX 13 0x3", "item 13 A:", "item 13 C:", "item 13 D:"};

}  // namespace

// Rows run on one thread and its message queue, so each relies on the backend having dropped
// messages an earlier row left behind; a stray one would turn up in the next Peek. Several calls
// inside one Join are made from left to right, as the parts of a braced list are, so a row can act
// in the first part and look at the effect in the second.
const Table& WindowTable() {
  // Where a row expects Any, only its text is checked. Codes are compared for a missing class, a
  // missing control and a window already destroyed, and for those the call must be the last thing
  // that touches the last error. A row that destroys the table window may still use c.Window(),
  // which goes on giving the old handle; DestroyWindow and PostMessageA then fail on it.
  // WineDiffers stands where Wine gives another text or code, such as "-1 1" for a combo box that
  // keeps its selection.
  static const Table table{"window", {
    // ---- windows and texts ----
    {"CreateWindowExA of a class nobody registered",
     {},
     CALL { return Window(CreateWindowExA(0, "QMNoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          GetModuleHandleA(nullptr), nullptr)); },
     "NULL", code::CannotFindWindowClass, Family::Both,
     WineDiffers{"NULL", code::ClassDoesNotExist, "it sets ERROR_CLASS_DOES_NOT_EXIST"}},
    {"GetWindowTextA",
     {"window"},
     CALL {
       char buffer[32] = {};
       return Join({Num(GetWindowTextA(c.Window(), buffer, sizeof buffer)), buffer});
     },
     "5 Table", Any},
    {"GetWindowTextA cuts the text to the buffer",
     {"window"},
     CALL {
       char buffer[3] = {};
       return Join({Num(GetWindowTextA(c.Window(), buffer, sizeof buffer)), buffer});
     },
     "2 Ta", Any},
    {"SetWindowTextA",
     {"window"},
     CALL { return Join({Bool(SetWindowTextA(c.Window(), "New title")), Text(c.Window())}); }, "TRUE 9 New title",
     Any},
    {"an ES_UPPERCASE edit makes the text it is given upper case",
     {"window", "control EDIT 11 0x8"},
     CALL {
       SendMessageA(c.Control(11), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("c:\\quelmar"));
       return Text(c.Control(11));
     },
     "10 C:\\QUELMAR", Any},
    {"SetWindowTextA of a control",
     {"window", "control STATIC 12 0x0 old"},
     CALL { return Join({Bool(SetWindowTextA(c.Control(12), "new")), Text(c.Control(12))}); }, "TRUE 3 new", Any},
    {"GetDlgItem of a control",
     {"window", "control STATIC 12 0x0"},
     CALL { return Window(GetDlgItem(c.Window(), 12)); }, "window", Any},
    {"GetDlgItem of a missing control",
     {"window", "control STATIC 12 0x0"},
     CALL { return Window(GetDlgItem(c.Window(), 99)); }, "NULL", code::ControlIdNotFound, Family::Both,
     WineDiffers{"NULL", Kept, "it leaves the last error alone"}},

    // ---- list and combo boxes, check boxes ----
    {"LB_ADDSTRING gives the new item's index",
     {"window", List[0], List[1], List[2]},
     CALL { return Num(ToList(c, 10, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("gamma"))); }, "2", Any},
    {"LB_SETCURSEL of an item",
     {"window", List[0], List[1], List[2]},
     CALL { return Join({Num(ToList(c, 10, LB_SETCURSEL, 1)), Num(ToList(c, 10, LB_GETCURSEL))}); }, "1 1", Any},
    {"LB_SETCURSEL beyond the items fails and keeps the selection",
     {"window", List[0], List[1], List[2]},
     CALL {
       ToList(c, 10, LB_SETCURSEL, 0);
       return Join({Num(ToList(c, 10, LB_SETCURSEL, 5)), Num(ToList(c, 10, LB_GETCURSEL))});
     },
     "-1 0", Any},
    {"LB_SETCURSEL of -1 clears the selection, and says LB_ERR",
     {"window", List[0], List[1], List[2]},
     CALL {
       ToList(c, 10, LB_SETCURSEL, 0);
       return Join({Num(ToList(c, 10, LB_SETCURSEL, static_cast<WPARAM>(-1))), Num(ToList(c, 10, LB_GETCURSEL))});
     },
     "-1 -1", Any},
    {"LB_RESETCONTENT empties the list",
     {"window", List[0], List[1], List[2]},
     CALL {
       ToList(c, 10, LB_SETCURSEL, 1);
       ToList(c, 10, LB_RESETCONTENT);
       return Join({Num(ToList(c, 10, LB_GETCOUNT)), Num(ToList(c, 10, LB_GETCURSEL))});
     },
     "0 -1", Any},
    {"LB_GETTEXT of an item and beyond the items",
     {"window", List[0], List[1], List[2]},
     CALL {
       char buffer[16] = {};
       const LRESULT n = ToList(c, 10, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer));
       return Join({Num(n), buffer, Num(ToList(c, 10, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(buffer)))});
     },
     "4 beta -1", Any},
    {"CB_ADDSTRING and CB_GETCOUNT",
     {"window", Combo[0], Combo[1], Combo[2]},
     CALL {
       const LRESULT index = ToList(c, 13, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("D:"));
       return Join({Num(index), Num(ToList(c, 13, CB_GETCOUNT))});
     },
     "2 3", Any},
    {"CB_SETCURSEL and CB_GETCURSEL",
     {"window", Combo[0], Combo[1], Combo[2], Combo[3]},
     CALL { return Join({Num(ToList(c, 13, CB_SETCURSEL, 2)), Num(ToList(c, 13, CB_GETCURSEL))}); }, "2 2", Any},
    {"CB_SETCURSEL beyond the items clears the selection",
     {"window", Combo[0], Combo[1], Combo[2], Combo[3]},
     CALL {
       ToList(c, 13, CB_SETCURSEL, 1);
       return Join({Num(ToList(c, 13, CB_SETCURSEL, 9)), Num(ToList(c, 13, CB_GETCURSEL))});
     },
     "-1 -1", Any, Family::Both, WineDiffers{"-1 1", Any, "it keeps the selection, as a list box does"}},
    {"a new combo box has no selection; CB_RESETCONTENT empties it",
     {"window", Combo[0], Combo[1], Combo[2], Combo[3]},
     CALL {
       const LRESULT before = ToList(c, 13, CB_GETCURSEL);
       ToList(c, 13, CB_SETCURSEL, 1);
       ToList(c, 13, CB_RESETCONTENT);
       return Join({Num(before), Num(ToList(c, 13, CB_GETCOUNT)), Num(ToList(c, 13, CB_GETCURSEL))});
     },
     "-1 0 -1", Any},
    {"BM_SETCHECK and IsDlgButtonChecked",
     {"window", "control BUTTON 14 0x3 Check"},
     CALL {
       const UINT before = IsDlgButtonChecked(c.Window(), 14);
       SendDlgItemMessageA(c.Window(), 14, BM_SETCHECK, BST_CHECKED, 0);
       return Join({Num(before), Num(IsDlgButtonChecked(c.Window(), 14)),
                    Num(SendDlgItemMessageA(c.Window(), 14, BM_GETCHECK, 0, 0))});
     },
     "0 1 1", Any},

    // ---- places and sizes ----
    {"GetWindowRect of a window", {"window"}, CALL { return WindowRect(c.Window()); }, "10,20,310,220", Any},
    {"GetWindowRect of a control is on the screen",
     {"window", "control STATIC 12 0x0"},
     CALL { return WindowRect(c.Control(12)); }, "15,26,115,76", Any},
    {"GetClientRect of a window without frame", {"window"}, CALL { return ClientRect(c.Window()); },
     "0,0,300,200", Any},
    {"GetClientRect of a control with a border",
     {"window", "control STATIC 12 0x800000"},
     CALL { return ClientRect(c.Control(12)); }, "0,0,98,48", Any},
    {"SetWindowPos with SWP_NOMOVE sizes only",
     {"window"},
     CALL {
       return Join({Bool(SetWindowPos(c.Window(), HWND_TOP, 500, 500, 120, 80, SWP_NOMOVE | SWP_NOZORDER)),
                    WindowRect(c.Window())});
     },
     "TRUE 10,20,130,100", Any},
    {"SetWindowPos with SWP_NOSIZE moves only",
     {"window"},
     CALL {
       return Join({Bool(SetWindowPos(c.Window(), HWND_TOP, 40, 50, 1, 1, SWP_NOSIZE | SWP_NOZORDER)),
                    WindowRect(c.Window())});
     },
     "TRUE 40,50,340,250", Any},
    {"MoveWindow places a control in its parent",
     {"window", "control STATIC 12 0x0"},
     CALL { return Join({Bool(MoveWindow(c.Control(12), 1, 2, 30, 40, FALSE)), WindowRect(c.Control(12))}); },
     "TRUE 11,22,41,62", Any},

    // ---- the queue ----
    {"an empty queue", {"window"}, CALL { return Peek(c, nullptr, PM_REMOVE); }, "FALSE", Any},
    {"a posted message is peeked with its parameters",
     {"window"},
     CALL {
       const BOOL posted = PostMessageA(c.Window(), Note, 7, 9);
       return Join({Bool(posted), Peek(c, nullptr, PM_REMOVE)});
     },
     "TRUE TRUE 0405 7 9 window", Any},
    {"PM_REMOVE takes the message off the queue",
     {"window"},
     CALL {
       PostMessageA(c.Window(), Note, 7, 9);
       Peek(c, nullptr, PM_REMOVE);
       return Peek(c, nullptr, PM_REMOVE);
     },
     "FALSE", Any},
    {"PM_NOREMOVE leaves it there",
     {"window"},
     CALL {
       PostMessageA(c.Window(), Note, 7, 9);
       Peek(c, nullptr, PM_NOREMOVE);
       return Peek(c, nullptr, PM_REMOVE);
     },
     "TRUE 0405 7 9 window", Any},
    {"messages come in the order they were posted",
     {"window"},
     CALL {
       PostMessageA(c.Window(), Note, 1, 0);
       PostMessageA(c.Window(), Note, 2, 0);
       return Join({Peek(c, nullptr, PM_REMOVE), "/", Peek(c, nullptr, PM_REMOVE)});
     },
     "TRUE 0405 1 0 window / TRUE 0405 2 0 window", Any},
    {"a peek for another window leaves the message",
     {"window", "control STATIC 12 0x0"},
     CALL {
       PostMessageA(c.Window(), Note, 7, 9);
       return Join({Peek(c, c.Control(12), PM_REMOVE), "/", Peek(c, nullptr, PM_REMOVE)});
     },
     "FALSE / TRUE 0405 7 9 window", Any},
    {"WM_QUIT posted to a window is an ordinary message",
     {"window"},
     CALL {
       PostMessageA(c.Window(), WM_QUIT, 0, 0);
       PostMessageA(c.Window(), Note, 2, 0);
       return Join({Peek(c, nullptr, PM_REMOVE), "/", Peek(c, nullptr, PM_REMOVE)});
     },
     "TRUE 0012 0 0 window / TRUE 0405 2 0 window", Any},
    {"PostQuitMessage waits behind the posted messages",
     {"window"},
     CALL {
       PostQuitMessage(3);
       PostMessageA(c.Window(), Note, 2, 0);
       return Join({Peek(c, nullptr, PM_REMOVE), "/", Peek(c, nullptr, PM_REMOVE)});
     },
     "TRUE 0405 2 0 window / TRUE 0012 3 0 NULL", Any},
    {"PostMessageA to a destroyed window",
     {"window"},
     CALL {
       DestroyWindow(c.Window());
       return Bool(PostMessageA(c.Window(), Note, 0, 0));
     },
     "FALSE", code::InvalidWindowHandle},
    {"DispatchMessageA gives the window procedure's answer",
     {"window"},
     CALL {
       PostMessageA(c.Window(), Doubled, 21, 0);
       MSG msg{};
       PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
       TranslateMessage(&msg);
       return Num(DispatchMessageA(&msg));
     },
     "42", Any},
    {"SendMessageA calls the window procedure at once",
     {"window"},
     CALL { return Num(SendMessageA(c.Window(), Doubled, 5, 0)); }, "10", Any},

    // ---- destroying ----
    {"WM_CLOSE to DefWindowProcA destroys the window",
     {"window"},
     CALL { return Join({Num(SendMessageA(c.Window(), WM_CLOSE, 0, 0)), Bool(IsWindow(c.Window()))}); }, "0 FALSE",
     Any},
    {"DestroyWindow destroys the children too",
     {"window", "control STATIC 12 0x0"},
     CALL {
       HWND control = c.Control(12);
       return Join({Bool(DestroyWindow(c.Window())), Bool(IsWindow(control))});
     },
     "TRUE FALSE", Any},
    {"DestroyWindow of a destroyed window",
     {"window"},
     CALL {
       DestroyWindow(c.Window());
       return Bool(DestroyWindow(c.Window()));
     },
     "FALSE", code::InvalidWindowHandle, Family::Both,
     WineDiffers{"FALSE", ERROR_ACCESS_DENIED, "it sets ERROR_ACCESS_DENIED"}},
  }};
  // The table is static, so the reference stays valid and AllTables can pass on its address.
  return table;
}

}  // namespace tables
