// Simulated windows, dialogs, message queue, message boxes and resources,
// driven by the test's script of user steps.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "platform/sim/sim_internal.h"

struct SimWnd_ {
  std::string cls;  // upper case
  std::string text;
  DWORD style = 0, exStyle = 0;
  RECT rect{};  // top-level: screen; child: parent's client coordinates
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  int id = 0;
  WNDPROC wndproc = nullptr;
  DLGPROC dlgproc = nullptr;
  std::string templateName;  // dialogs
  bool ended = false;
  INT_PTR result = 0;
  bool destroyed = false;
  bool enabled = true;
  bool needsPaint = false;
  UINT checked = BST_UNCHECKED;
  std::vector<std::string> items;  // list and combo boxes
  std::vector<LPARAM> itemData;
  int cursel = -1;
  std::vector<HWND> children;
};

namespace sim::detail {
namespace {

// Metrics of the simulated display: dialog base units of an 8-point
// "MS Sans Serif" dialog and the frame sizes of a modal dialog.
constexpr int kBaseX = 6, kBaseY = 13;
constexpr int kBorder = 1, kDlgFrame = 3, kCaption = 18;

// Error codes used only here.
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorCannotFindWindowClass = 1407;
constexpr DWORD kErrorControlIdNotFound = 1421;

struct ScriptedStep {
  Step step;
  int queueChecks = 0;
};

struct WindowState {
  std::vector<std::unique_ptr<SimWnd_>> windows;
  std::map<std::string, WNDCLASSA> classes;  // upper-case names
  std::deque<MSG> queue;
  // PostQuitMessage's code: the queue hands out WM_QUIT once no posted
  // message is left.
  std::optional<int> quit;
  std::deque<ScriptedStep> script;
  std::vector<HWND> modal;  // dialogs in their modal loops, innermost last
  HWND focus = nullptr;
  uint64_t peeks = 0, dispatches = 0;
};

WindowState& Win() {
  static WindowState state;
  return state;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

bool Alive(HWND h) { return h && !h->destroyed; }

int DuX(int du) { return du * kBaseX / 4; }
int DuY(int du) { return du * kBaseY / 8; }

// Screen position of a window's client origin.
POINT ClientOrigin(HWND h) {
  if (!h->parent) {
    const bool framed = (h->style & WS_CAPTION) != 0;
    return {h->rect.left + (framed ? kDlgFrame : 0), h->rect.top + (framed ? kDlgFrame + kCaption : 0)};
  }
  const POINT p = ClientOrigin(h->parent);
  return {p.x + h->rect.left, p.y + h->rect.top};
}

RECT ScreenRect(HWND h) {
  if (!h->parent) return h->rect;
  const POINT p = ClientOrigin(h->parent);
  return {p.x + h->rect.left, p.y + h->rect.top, p.x + h->rect.right, p.y + h->rect.bottom};
}

HWND NewWindow(const std::string& cls, const std::string& text, DWORD style, DWORD exStyle, RECT rect,
               HWND parent, int id) {
  auto w = std::make_unique<SimWnd_>();
  w->cls = Upper(cls);
  w->style = style;
  w->exStyle = exStyle;
  w->rect = rect;
  w->id = id;
  if (style & WS_CHILD) {
    w->parent = parent;
  } else {
    w->owner = parent;
  }
  w->text = (style & ES_UPPERCASE) && w->cls == "EDIT" ? Upper(text) : text;
  if (w->parent) w->parent->children.push_back(w.get());
  if (!(style & WS_CHILD) && (style & WS_VISIBLE)) w->needsPaint = true;
  if (const auto c = Win().classes.find(w->cls); c != Win().classes.end()) w->wndproc = c->second.lpfnWndProc;
  Win().windows.push_back(std::move(w));
  return Win().windows.back().get();
}

std::string Describe(HWND dialog) {
  return "'" + dialog->text + "' (template " + dialog->templateName + ")";
}

HWND InnermostDialog() {
  auto& modal = Win().modal;
  return modal.empty() ? nullptr : modal.back();
}

HWND Child(HWND dialog, int id) {
  if (!Alive(dialog)) return nullptr;
  for (HWND c : dialog->children) {
    if (!c->destroyed && static_cast<WORD>(c->id) == static_cast<WORD>(id)) return c;
  }
  return nullptr;
}

void Post(HWND h, UINT msg, WPARAM w, LPARAM l) { Win().queue.push_back(MSG{h, msg, w, l, 0, {0, 0}}); }

LRESULT SendTo(HWND h, UINT msg, WPARAM w, LPARAM l);

void RunActions(HWND dialog, const std::vector<Action>& actions) {
  for (const Action& a : actions) {
    HWND control = a.kind == Action::Call || a.kind == Action::Close ? nullptr : Child(dialog, a.id);
    if (a.kind != Action::Call && a.kind != Action::Close && a.kind != Action::Press && !control) {
      throw ScriptError("dialog " + Describe(dialog) + " has no control " + std::to_string(a.id));
    }
    switch (a.kind) {
      case Action::SetText:
        SendTo(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a.text.c_str()));
        break;
      case Action::Check:
        SendTo(control, BM_SETCHECK, a.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case Action::Press:
        Post(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(a.id)), reinterpret_cast<LPARAM>(control));
        break;
      case Action::SelectItem:
      case Action::DoubleClickItem: {
        int found = -1;
        for (size_t i = 0; i < control->items.size(); ++i) {
          if (Upper(control->items[i]) == Upper(a.text)) {
            found = static_cast<int>(i);
            break;
          }
        }
        if (found < 0) {
          std::string list;
          for (const auto& item : control->items) list += " [" + item + "]";
          throw ScriptError("control " + std::to_string(a.id) + " of " + Describe(dialog) + " has no item '" +
                            a.text + "'; it holds:" + list);
        }
        control->cursel = found;
        const WORD code = static_cast<WORD>(a.kind == Action::DoubleClickItem ? LBN_DBLCLK : LBN_SELCHANGE);
        Post(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(a.id)) | (static_cast<WPARAM>(code) << 16),
             reinterpret_cast<LPARAM>(control));
        break;
      }
      case Action::Close:
        Post(dialog, WM_COMMAND, IDCANCEL, 0);
        break;
      case Action::Call:
        a.call();
        break;
    }
  }
}

std::string StepText(const Step& s) {
  switch (s.kind) {
    case Step::Dialog: return "dialog '" + s.caption + "'";
    case Step::Box: return "message box '" + s.caption + "'" + (s.text ? " saying '" + *s.text + "'" : "");
    case Step::Pump: return "pumping in '" + s.caption + "'";
  }
  return "?";
}

// One more queue check while a dialog is up: advances a pending pump step.
void QueueCheck() {
  auto& script = Win().script;
  HWND dialog = InnermostDialog();
  if (script.empty() || !dialog || script.front().step.kind != Step::Pump) return;
  ScriptedStep& s = script.front();
  if (s.step.caption != dialog->text) return;
  if (++s.queueChecks < s.step.pumps) return;
  Step step = s.step;
  script.pop_front();
  LogEvent("pump " + dialog->templateName + " after " + std::to_string(step.pumps));
  RunActions(dialog, step.actions);
}

LRESULT ControlMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
  const bool list = h->cls == "LISTBOX";
  const bool combo = h->cls == "COMBOBOX";
  switch (msg) {
    case BM_GETCHECK: return h->checked;
    case BM_SETCHECK: h->checked = static_cast<UINT>(w); return 0;
    case BM_CLICK:
      if ((h->style & 0xF) == BS_AUTOCHECKBOX) h->checked = h->checked ? BST_UNCHECKED : BST_CHECKED;
      if (h->parent) Post(h->parent, WM_COMMAND, static_cast<WORD>(h->id), reinterpret_cast<LPARAM>(h));
      return 0;
    default: break;
  }
  if (!list && !combo) return 0;
  const auto count = static_cast<LRESULT>(h->items.size());
  auto valid = [&](WPARAM i) { return static_cast<LRESULT>(i) >= 0 && static_cast<LRESULT>(i) < count; };
  if ((list && msg == LB_ADDSTRING) || (combo && msg == CB_ADDSTRING)) {
    h->items.emplace_back(reinterpret_cast<LPCSTR>(l));
    h->itemData.push_back(0);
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
      if (Upper(h->items[i]).compare(0, prefix.size(), prefix) == 0) return static_cast<LRESULT>(i);
    }
    return CB_ERR;
  }
  return 0;
}

LRESULT SendTo(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (!Alive(h)) return 0;
  if (h->dlgproc) {
    const INT_PTR handled = h->dlgproc(h, msg, w, l);
    if (handled) return handled;
    if (msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH || msg == WM_CLOSE) {
      return DefWindowProcA(h, msg, w, l);
    }
    return 0;
  }
  if (h->wndproc) return h->wndproc(h, msg, w, l);
  if (msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH) return DefWindowProcA(h, msg, w, l);
  return ControlMessage(h, msg, w, l);
}

void DestroyTree(HWND h) {
  if (!Alive(h)) return;
  SendTo(h, WM_DESTROY, 0, 0);
  h->destroyed = true;
  for (HWND c : h->children) DestroyTree(c);
  if (Win().focus == h) Win().focus = nullptr;
}

HWND PaintPending() {
  for (const auto& w : Win().windows) {
    if (w->needsPaint && !w->destroyed) return w.get();
  }
  return nullptr;
}

}  // namespace

void ResetWindows() {
  auto& w = Win();
  w = WindowState{};
  ResetTemplates();
}

}  // namespace sim::detail

using namespace sim::detail;

// ---- windows -------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  Win().classes[Upper(wc->lpszClassName)] = *wc;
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
  if ((style & WS_CHILD) && !Alive(parent)) return nullptr;
  HWND h = NewWindow(cls, windowName ? windowName : "", style, exStyle, RECT{x, y, x + width, y + height},
                     parent, static_cast<int>(reinterpret_cast<intptr_t>(menu)));
  LogEvent("window " + cls + " '" + h->text + "'");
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
      hwnd->text = (hwnd->style & ES_UPPERCASE) && hwnd->cls == "EDIT" ? Upper(text) : text;
      return TRUE;
    }
    case WM_GETTEXT: {
      if (wParam == 0) return 0;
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

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = templateName ? FindDialogTemplate(templateName) : nullptr;
  if (!t || !proc) return -1;
  HWND dialog = sim::CreateDialogForTest(t->name, nullptr, owner);
  dialog->dlgproc = proc;
  auto& w = Win();
  w.modal.push_back(dialog);
  const bool ownerWasEnabled = Alive(owner) && owner->enabled;
  if (Alive(owner)) owner->enabled = false;
  LogEvent("dialog " + t->name);
  HWND firstTab = nullptr;
  for (HWND c : dialog->children) {
    if (c->style & WS_TABSTOP) {
      firstTab = c;
      break;
    }
  }
  if (proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param)) w.focus = firstTab;
  while (!dialog->ended && Alive(dialog)) {
    if (!w.queue.empty()) {
      MSG msg = w.queue.front();
      w.queue.pop_front();
      if (msg.message == WM_QUIT) {
        // As the system's dialog loop does: leave, and post the quit again.
        PostQuitMessage(static_cast<int>(msg.wParam));
        LogEvent("quit ends " + t->name);
        break;
      }
      DispatchMessageA(&msg);
      continue;
    }
    if (w.quit) {
      // PostQuitMessage was called: the loop ends and leaves the quit pending.
      LogEvent("quit ends " + t->name);
      break;
    }
    if (HWND unpainted = PaintPending()) {
      SendTo(unpainted, WM_PAINT, 0, 0);
      unpainted->needsPaint = false;
      continue;
    }
    if (w.script.empty()) {
      throw sim::ScriptError("dialog " + Describe(dialog) + " waits for the user, but the script has no step left");
    }
    const sim::Step& next = w.script.front().step;
    if (next.kind != sim::Step::Dialog || next.caption != dialog->text) {
      throw sim::ScriptError("dialog " + Describe(dialog) + " waits for the user, but the next step expects " +
                             StepText(next));
    }
    const std::vector<sim::Action> actions = next.actions;
    w.script.pop_front();
    RunActions(dialog, actions);
  }
  const INT_PTR result = dialog->result;
  w.modal.pop_back();
  if (Alive(owner)) owner->enabled = ownerWasEnabled;
  if (Alive(dialog)) DestroyWindow(dialog);
  LogEvent("end " + t->name + " " + std::to_string(result));
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!Alive(dialog) || !dialog->dlgproc) return FALSE;
  if (!dialog->ended) {
    dialog->ended = true;
    dialog->result = result;
  }
  return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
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
  const int w = (flags & SWP_NOSIZE) ? r.right - r.left : cx;
  const int h = (flags & SWP_NOSIZE) ? r.bottom - r.top : cy;
  const int left = (flags & SWP_NOMOVE) ? r.left : x;
  const int top = (flags & SWP_NOMOVE) ? r.top : y;
  r = {left, top, left + w, top + h};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL) { return SetWindowPos(hwnd, nullptr, x, y, cx, cy, 0); }

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = Child(dialog, id);
  return Alive(c) ? c->checked : 0;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string t = text ? text : "", c = caption ? caption : "";
  std::string seen = "box '" + c + "'|'" + t + "'|" + std::to_string(type) + (owner ? "|owned" : "|no owner");
  auto& script = Win().script;
  if (script.empty()) throw sim::ScriptError("unexpected " + seen + ": the script has no step left");
  const sim::Step step = script.front().step;
  if (step.kind != sim::Step::Box) throw sim::ScriptError("unexpected " + seen + ": the next step expects " + StepText(step));
  if (step.caption != c || (step.text && *step.text != t) || (step.type && *step.type != type)) {
    throw sim::ScriptError(seen + " does not match the expected " + StepText(step) +
                           (step.type ? " of type " + std::to_string(*step.type) : ""));
  }
  script.pop_front();
  // Test code given to a box step runs while the box is up (the user inserts
  // a disk, then presses the button).
  for (const sim::Action& a : step.actions) {
    if (a.kind == sim::Action::Call) a.call();
  }
  LogEvent(seen + " -> " + std::to_string(step.answer));
  return step.answer;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Alive(hwnd)) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  Post(hwnd, msg, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int code) { Win().quit = code; }

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT, UINT, UINT remove) {
  ++Win().peeks;
  QueueCheck();
  auto& q = Win().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (hwnd && it->hwnd != hwnd) continue;
    *msg = *it;
    if (remove & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  if (Win().quit && hwnd == nullptr) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(*Win().quit), 0, 0, {0, 0}};
    if (remove & PM_REMOVE) Win().quit.reset();
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG*) { return TRUE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !Alive(msg->hwnd)) return 0;
  ++Win().dispatches;
  return SendTo(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

HWND GetActiveWindow() { return InnermostDialog(); }

int GetSystemMetrics(int index) {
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

// ---- resources, time -------------------------------------------------------------

static bool IsIntResource(LPCSTR p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR name) {
  if (!name || IsIntResource(name) || Upper(name) != "LOGO") return nullptr;
  return MakeBitmap(204, 66);
}

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
  if (!name || IsIntResource(name)) return nullptr;
  const auto fake = reinterpret_cast<HRSRC>(static_cast<uintptr_t>(0x1000));
  if (type == RT_DIALOG) return FindDialogTemplate(name) ? fake : nullptr;
  if (type == RT_BITMAP) return Upper(name) == "LOGO" ? fake : nullptr;
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC res) {
  return res ? reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(0x2000)) : nullptr;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

DWORD GetTickCount() {
  auto& w = TheWorld();
  w.tick += w.config.msPerTickQuery;
  return static_cast<DWORD>(w.tick);
}

// ---- the test side ---------------------------------------------------------------

namespace sim {

Action SetText(int id, const std::string& text) { return Action{Action::SetText, id, text}; }
Action Check(int id, bool checked) { return Action{Action::Check, id, "", checked}; }
Action Press(int id) { return Action{Action::Press, id}; }
Action SelectItem(int id, const std::string& text) { return Action{Action::SelectItem, id, text}; }
Action DoubleClickItem(int id, const std::string& text) { return Action{Action::DoubleClickItem, id, text}; }
Action Close() { return Action{Action::Close}; }
Action Do(std::function<void()> f) { return Action{Action::Call, 0, "", false, std::move(f)}; }

Step OnDialog(const std::string& caption, std::vector<Action> actions) {
  Step s{Step::Dialog, caption};
  s.actions = std::move(actions);
  return s;
}

Step Answer(const std::string& caption, const std::string& text, int answer) {
  Step s{Step::Box, caption, text};
  s.answer = answer;
  return s;
}

Step AnswerAny(const std::string& caption, int answer) {
  Step s{Step::Box, caption};
  s.answer = answer;
  return s;
}

Step AfterPumps(const std::string& caption, int pumps, std::vector<Action> actions) {
  Step s{Step::Pump, caption};
  s.pumps = pumps;
  s.actions = std::move(actions);
  return s;
}

void Script(std::vector<Step> steps) {
  Win().script.clear();
  for (auto& s : steps) AddStep(std::move(s));
}

void AddStep(Step step) { Win().script.push_back({std::move(step)}); }
bool ScriptDone() { return Win().script.empty(); }
size_t StepsLeft() { return Win().script.size(); }
uint64_t PeekCount() { return Win().peeks; }
uint64_t DispatchCount() { return Win().dispatches; }

HWND FindWindowByCaption(const std::string& caption) {
  for (const auto& w : Win().windows) {
    if (!w->destroyed && !w->parent && w->text == caption) return w.get();
  }
  return nullptr;
}

std::string ControlText(HWND dialog, int id) {
  HWND c = Child(dialog, id);
  return Alive(c) ? c->text : std::string();
}

HWND CreateDialogForTest(const std::string& templateName, DLGPROC proc, HWND owner) {
  const DialogTemplate* t = FindDialogTemplate(templateName);
  if (!t) throw ScriptError("no dialog template " + templateName);
  const int cw = DuX(t->w), ch = DuY(t->h);
  const bool framed = (t->style & WS_CAPTION) != 0;
  const int w = cw + (framed ? 2 * kDlgFrame : 0), h = ch + (framed ? 2 * kDlgFrame + kCaption : 0);
  POINT origin{0, 0};
  if (Alive(owner)) origin = ClientOrigin(owner);
  const int x = origin.x + DuX(t->x), y = origin.y + DuY(t->y);
  HWND dialog = NewWindow("#32770", t->caption, t->style & ~WS_CHILD, 0, RECT{x, y, x + w, y + h}, owner, 0);
  dialog->templateName = t->name;
  for (const ControlTemplate& c : t->controls) {
    NewWindow(c.cls, c.text, c.style, c.exStyle,
              RECT{DuX(c.x), DuY(c.y), DuX(c.x) + DuX(c.w), DuY(c.y) + DuY(c.h)}, dialog, c.id);
  }
  if (proc) {
    dialog->dlgproc = proc;
    proc(dialog, WM_INITDIALOG, 0, 0);
  }
  return dialog;
}

bool DialogEnded(HWND dialog, INT_PTR* result) {
  if (!dialog || !dialog->ended) return false;
  if (result) *result = dialog->result;
  return true;
}

}  // namespace sim
