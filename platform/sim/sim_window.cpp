// Simulated windows and controls: window classes, windows and their texts,
// places and sizes, the built-in controls (buttons, edits, statics, list and
// combo boxes) and the messages sent to a window straight away.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/sim/sim_user.h"

namespace sim::detail {
namespace {

// Error codes used only here.
constexpr DWORD kErrorCannotFindWindowClass = 1407;
constexpr DWORD kErrorControlIdNotFound = 1421;

// A child's rectangle is relative to its parent's client area, so the parent's client origin is
// added to all four edges. A top-level window's rectangle is already in screen coordinates.
RECT ScreenRect(HWND h) {
  if (!h->parent) return h->rect;
  const POINT p = ClientOrigin(h->parent);
  return {p.x + h->rect.left, p.y + h->rect.top, p.x + h->rect.right, p.y + h->rect.bottom};
}

// The built-in behaviour of controls, reached from SendTo when a window has neither a dialog nor a
// window procedure. Button messages are handled for any class, the rest for list and combo boxes.
LRESULT ControlMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
  const bool list = h->cls == "LISTBOX";
  const bool combo = h->cls == "COMBOBOX";
  switch (msg) {
    case BM_GETCHECK: return h->checked;
    case BM_SETCHECK: h->checked = static_cast<UINT>(w); return 0;
    case BM_CLICK:
      // The low four style bits hold the button type. Other buttons, plain check boxes included,
      // keep their state on a click and just notify the parent.
      if ((h->style & 0xF) == BS_AUTOCHECKBOX) h->checked = h->checked ? BST_UNCHECKED : BST_CHECKED;
      // Posted, so the parent's handler runs when the queue is next emptied and not inside the
      // click. The high word stays 0, the code of a plain click.
      if (h->parent) Post(h->parent, WM_COMMAND, static_cast<WORD>(h->id), reinterpret_cast<LPARAM>(h));
      return 0;
    default: break;
  }
  if (!list && !combo) return 0;
  const auto count = static_cast<LRESULT>(h->items.size());
  // The signed comparison turns away -1, which arrives as a huge unsigned number.
  auto valid = [&](WPARAM i) { return static_cast<LRESULT>(i) >= 0 && static_cast<LRESULT>(i) < count; };
  // List and combo boxes have separate message numbers for the same operation, so each class is
  // paired with its own.
  if ((list && msg == LB_ADDSTRING) || (combo && msg == CB_ADDSTRING)) {
    h->items.emplace_back(reinterpret_cast<LPCSTR>(l));
    // items and itemData run in parallel; whatever adds or clears one must do the same to the
    // other.
    h->itemData.push_back(0);
    // Taken before the string was added, so it is the new item's index: the third string returns
    // 2.
    return count;
  }
  if ((list && msg == LB_RESETCONTENT) || (combo && msg == CB_RESETCONTENT)) {
    h->items.clear();
    h->itemData.clear();
    h->cursel = -1;
    return 0;
  }
  if ((list && msg == LB_GETCOUNT) || (combo && msg == CB_GETCOUNT)) return count;
  if ((list && msg == LB_GETCURSEL) || (combo && msg == CB_GETCURSEL)) return h->cursel;
  if ((list && msg == LB_SETCURSEL) || (combo && msg == CB_SETCURSEL)) {
    if (valid(w)) {
      h->cursel = static_cast<int>(w);
      return static_cast<LRESULT>(w);
    }
    // -1 clears the selection, as does any index beyond a combo box's items;
    // a list box keeps its selection then. The answer is an error all the same.
    if (combo || static_cast<LRESULT>(w) == -1) h->cursel = -1;
    return -1;
  }
  if ((list && msg == LB_GETTEXT) || (combo && msg == CB_GETLBTEXT)) {
    if (!valid(w)) return -1;
    // The caller's buffer must hold the text and its terminator, one byte more than the length
    // message reports.
    std::strcpy(reinterpret_cast<char*>(l), h->items[w].c_str());
    return static_cast<LRESULT>(h->items[w].size());
  }
  if ((list && msg == LB_GETTEXTLEN) || (combo && msg == CB_GETLBTEXTLEN)) {
    return valid(w) ? static_cast<LRESULT>(h->items[w].size()) : -1;
  }
  if ((list && msg == LB_SETITEMDATA) || (combo && msg == CB_SETITEMDATA)) {
    if (!valid(w)) return -1;
    h->itemData[w] = l;
    return 0;
  }
  if ((list && msg == LB_GETITEMDATA) || (combo && msg == CB_GETITEMDATA)) {
    return valid(w) ? h->itemData[w] : -1;
  }
  if (combo && msg == CB_FINDSTRING) {
    const std::string prefix = Upper(reinterpret_cast<LPCSTR>(l));
    for (size_t i = 0; i < h->items.size(); ++i) {
      // Matches the start of an item without regard to case, so "pro" finds "Program Files". The
      // first match is returned.
      if (Upper(h->items[i]).compare(0, prefix.size(), prefix) == 0) return static_cast<LRESULT>(i);
    }
    return CB_ERR;
  }
  return 0;
}

// Destroyed windows are flagged and stay in the window list, so a handle kept by the program can
// still be tested until ResetWindows frees them.
void DestroyTree(HWND h) {
  if (!Alive(h)) return;
  // Sent before the flag is set, since SendTo ignores destroyed windows. The children are still
  // alive at that point, so the handler can read them.
  SendTo(h, WM_DESTROY, 0, 0);
  h->destroyed = true;
  for (HWND c : h->children) DestroyTree(c);
  // Each destroyed child passes here as well, so the focus can't stay on a control of a dialog
  // that is gone.
  if (Win().focus == h) Win().focus = nullptr;
}

}  // namespace

WindowState& Win() {
  static WindowState state;
  return state;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

// Reads the flag through the handle, so it suits null and handles made by NewWindow, but not
// arbitrary values or handles from before a reset.
bool Alive(HWND h) { return h && !h->destroyed; }

// A dialog unit is a quarter of the base width and an eighth of the base height. DuX(50) is 300 /
// 4 = 75, and DuY(10) is 130 / 8 = 16 with the fraction cut off.
int DuX(int du) { return du * kBaseX / 4; }
int DuY(int du) { return du * kBaseY / 8; }

// Screen position of a window's client origin.
POINT ClientOrigin(HWND h) {
  if (!h->parent) {
    const bool framed = (h->style & WS_CAPTION) != 0;
    // With a frame, the client area starts 3 pixels to the right of the window's corner and 3 + 18
    // = 21 below it.
    return {h->rect.left + (framed ? kDlgFrame : 0), h->rect.top + (framed ? kDlgFrame + kCaption : 0)};
  }
  const POINT p = ClientOrigin(h->parent);
  return {p.x + h->rect.left, p.y + h->rect.top};
}

HWND NewWindow(const std::string& cls, const std::string& text, DWORD style, DWORD exStyle, RECT rect,
               HWND parent, int id) {
  // The handle is the address of this object. Holding it by unique_ptr keeps that address fixed
  // while the window list grows.
  auto w = std::make_unique<SimWnd_>();
  w->cls = Upper(cls);
  w->style = style;
  w->exStyle = exStyle;
  w->rect = rect;
  w->id = id;
  // The same argument is the parent of a child window but the owner of a top-level one. Just the
  // parent matters for coordinates and for destroying the tree.
  if (style & WS_CHILD) {
    w->parent = parent;
  } else {
    w->owner = parent;
  }
  // The low style bits mean different things for each class, so the upper-case bit counts for
  // edits alone.
  w->text = (style & ES_UPPERCASE) && w->cls == "EDIT" ? Upper(text) : text;
  if (w->parent) w->parent->children.push_back(w.get());
  if (!(style & WS_CHILD) && (style & WS_VISIBLE)) w->needsPaint = true;
  // A registered class brings its own procedure. The built-in controls normally find none here and
  // fall through to ControlMessage.
  if (const auto c = Win().classes.find(w->cls); c != Win().classes.end()) w->wndproc = c->second.lpfnWndProc;
  Win().windows.push_back(std::move(w));
  return Win().windows.back().get();
}

HWND Child(HWND dialog, int id) {
  if (!Alive(dialog)) return nullptr;
  for (HWND c : dialog->children) {
    // Ids are compared as 16-bit values, as WM_COMMAND carries them, so -1 and 65535 are the same
    // control. With duplicate ids the control created first wins.
    if (!c->destroyed && static_cast<WORD>(c->id) == static_cast<WORD>(id)) return c;
  }
  return nullptr;
}

LRESULT SendTo(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Covers null as well, so callers can pass the result of a failed Child lookup and get 0.
  if (!Alive(h)) return 0;
  if (h->dlgproc) {
    const INT_PTR handled = h->dlgproc(h, msg, w, l);
    // A nonzero answer means the dialog procedure dealt with the message, and it doubles as the
    // result.
    if (handled) return handled;
    // These still need their default effect when the dialog procedure declines them. Other
    // messages to a dialog just return 0.
    if (msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH || msg == WM_CLOSE) {
      return DefWindowProcA(h, msg, w, l);
    }
    return 0;
  }
  if (h->wndproc) return h->wndproc(h, msg, w, l);
  if (msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH) return DefWindowProcA(h, msg, w, l);
  return ControlMessage(h, msg, w, l);
}

HWND PaintPending() {
  // Windows are tried in the order they were created. Only top-level windows are marked for
  // painting by NewWindow.
  for (const auto& w : Win().windows) {
    if (w->needsPaint && !w->destroyed) return w.get();
  }
  return nullptr;
}

void ResetWindows() {
  auto& w = Win();
  // Frees every window, destroyed or not, together with classes, queue and script. Handles from
  // before this call must no longer be used.
  w = WindowState{};
  ResetTemplates();
}

}  // namespace sim::detail

using namespace sim::detail;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  // Registering a name again replaces the old class for windows made later; existing windows keep
  // the procedure they copied.
  Win().classes[Upper(wc->lpszClassName)] = *wc;
  // The number of classes serves as the atom. It is nonzero here because a class has just been
  // stored.
  return static_cast<ATOM>(Win().classes.size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
  const std::string cls = Upper(className ? className : "");
  static const char* builtin[] = {"EDIT", "BUTTON", "STATIC", "LISTBOX", "COMBOBOX"};
  const bool known = Win().classes.count(cls) ||
                     std::any_of(std::begin(builtin), std::end(builtin), [&](const char* b) { return cls == b; });
  if (!known) {
    SetLastError(kErrorCannotFindWindowClass);
    return nullptr;
  }
  // A child needs a living parent, since its position and lifetime depend on it.
  if ((style & WS_CHILD) && !Alive(parent)) return nullptr;
  // For a child window the menu argument carries the control id.
  HWND h = NewWindow(cls, windowName ? windowName : "", style, exStyle, RECT{x, y, x + width, y + height},
                     parent, static_cast<int>(reinterpret_cast<intptr_t>(menu)));
  LogEvent("window " + cls + " '" + h->text + "'");
  // Sent once the window is in the list and linked to its parent, so the procedure can already use
  // its handle.
  if (h->wndproc) h->wndproc(h, WM_CREATE, 0, 0);
  return h;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Alive(hwnd)) return 0;
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      hwnd->needsPaint = false;
      return 0;
    case WM_SETTEXT: {
      const std::string text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      // The same rule as in NewWindow, so an upper-case edit holds capitals however its text is
      // set.
      hwnd->text = (hwnd->style & ES_UPPERCASE) && hwnd->cls == "EDIT" ? Upper(text) : text;
      return TRUE;
    }
    case WM_GETTEXT: {
      // Without this, wParam - 1 would wrap to a huge number and there would be no room for the
      // terminator.
      if (wParam == 0) return 0;
      // One byte is kept for the terminator: a buffer of 5 receives "Prog" from "Program", and 4
      // is returned.
      const size_t n = std::min(hwnd->text.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(reinterpret_cast<char*>(lParam), hwnd->text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(hwnd->text.size());
    default:
      return 0;
  }
}

BOOL DestroyWindow(HWND hwnd) {
  if (!Alive(hwnd)) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Alive(hwnd); }

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  // Goes through SendTo, so a dialog or window procedure sees the text change and may handle it
  // itself.
  return static_cast<BOOL>(SendTo(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  return static_cast<int>(SendTo(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendTo(hwnd, msg, wParam, lParam); }

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendTo(Child(dialog, id), msg, wParam, lParam);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetWindowTextA(Child(dialog, id), text); }

HWND GetDlgItem(HWND dialog, int id) {
  HWND control = Child(dialog, id);
  if (control == nullptr) SetLastError(kErrorControlIdNotFound);
  return control;
}

HWND SetFocus(HWND hwnd) {
  HWND previous = Win().focus;
  // A null or destroyed window leaves the focus where it was. The previous holder is returned in
  // either case.
  if (Alive(hwnd)) Win().focus = hwnd;
  return previous;
}

HWND GetFocus() { return Win().focus; }

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!Alive(hwnd) || !rect) return FALSE;
  *rect = ScreenRect(hwnd);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!Alive(hwnd) || !rect) return FALSE;
  const RECT r = hwnd->rect;
  int w = r.right - r.left, h = r.bottom - r.top;
  // A captioned window of 300 by 200 has a client area of 294 by 176: 3 pixels go on each side,
  // and the caption takes another 18 from the height.
  if (!hwnd->parent && (hwnd->style & WS_CAPTION)) {
    w -= 2 * kDlgFrame;
    h -= 2 * kDlgFrame + kCaption;
  } else if (hwnd->style & WS_BORDER) {
    w -= 2 * kBorder;
    h -= 2 * kBorder;
  }
  *rect = {0, 0, w, h};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  if (!Alive(hwnd)) return FALSE;
  RECT& r = hwnd->rect;
  // The old size and place are read into locals first, because r refers to the rectangle that is
  // overwritten below.
  const int w = (flags & SWP_NOSIZE) ? r.right - r.left : cx;
  const int h = (flags & SWP_NOSIZE) ? r.bottom - r.top : cy;
  const int left = (flags & SWP_NOMOVE) ? r.left : x;
  const int top = (flags & SWP_NOMOVE) ? r.top : y;
  r = {left, top, left + w, top + h};
  return TRUE;
}

// Flags of 0 mean that both place and size are taken from the arguments.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL) { return SetWindowPos(hwnd, nullptr, x, y, cx, cy, 0); }

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = Child(dialog, id);
  return Alive(c) ? c->checked : 0;
}

int GetSystemMetrics(int index) {
  // The screen size comes from the test's Config, while the frame sizes are the constants the
  // client area is computed with, so both agree.
  const auto& c = TheWorld().config;
  switch (index) {
    case SM_CXSCREEN: return c.screenWidth;
    case SM_CYSCREEN: return c.screenHeight;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    default: return 0;
  }
}

// ---- the test side ---------------------------------------------------------------

namespace sim {

HWND FindWindowByCaption(const std::string& caption) {
  for (const auto& w : Win().windows) {
    // The caption must match exactly, case included. Controls are skipped, so a label with the
    // same text isn't mistaken for a dialog.
    if (!w->destroyed && !w->parent && w->text == caption) return w.get();
  }
  return nullptr;
}

std::string ControlText(HWND dialog, int id) {
  HWND c = Child(dialog, id);
  // A missing control and an empty one give the same answer.
  return Alive(c) ? c->text : std::string();
}

}  // namespace sim
