// The simulated message queue and modal loops: posting, peeking and
// dispatching, the dialog boxes and message boxes that the scripted user
// answers, and dialogs made for tests of a dialog procedure alone.
#include <string>
#include <vector>

#include "platform/sim/sim_user.h"

namespace sim::detail {

std::string Describe(HWND dialog) {
  return "'" + dialog->text + "' (template " + dialog->templateName + ")";
}

// Nested dialogs are pushed at the back of the modal stack, so the last entry is the one the user
// faces. Null means that no modal dialog is up.
HWND InnermostDialog() {
  auto& modal = Win().modal;
  return modal.empty() ? nullptr : modal.back();
}

void Post(HWND h, UINT msg, WPARAM w, LPARAM l) { Win().queue.push_back(MSG{h, msg, w, l, 0, {0, 0}}); }

}  // namespace sim::detail

using namespace sim::detail;

// Runs the whole life of a modal dialog before returning. A missing template or procedure gives -1
// before any window is made or event logged.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = templateName ? FindDialogTemplate(templateName) : nullptr;
  if (!t || !proc) return -1;
  // The null procedure keeps CreateDialogForTest from sending its own WM_INITDIALOG. The real one
  // is sent below, once the dialog is on the modal stack, with the first tab stop and the caller's
  // param.
  HWND dialog = sim::CreateDialogForTest(t->name, nullptr, owner);
  dialog->dlgproc = proc;
  auto& w = Win();
  w.modal.push_back(dialog);
  // Remembered because the owner may already be disabled; the end of this function restores this
  // state instead of simply enabling it.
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
  // A procedure that returns FALSE keeps the focus it has set itself. If it calls EndDialog here,
  // the loop below never runs.
  if (proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param)) w.focus = firstTab;
  while (!dialog->ended && Alive(dialog)) {
    // The order of the checks matters: posted messages first, then a pending quit, then painting.
    // Only an idle dialog takes a step from the script.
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
    // Step kind and caption must both fit. A mismatch throws before the step is removed, so the
    // script still shows where the run went wrong.
    const sim::Step& next = w.script.front().step;
    if (next.kind != sim::Step::Dialog || next.caption != dialog->text) {
      throw sim::ScriptError("dialog " + Describe(dialog) + " waits for the user, but the next step expects " +
                             StepText(next));
    }
    // Copied because pop_front destroys the step that `next` refers to. It is removed before the
    // actions run, so a dialog or box opened by an action finds the step after it.
    const std::vector<sim::Action> actions = next.actions;
    w.script.pop_front();
    RunActions(dialog, actions);
  }
  // Read before DestroyWindow below. After a quit this is whatever the dialog holds, since
  // EndDialog may not have been called.
  const INT_PTR result = dialog->result;
  w.modal.pop_back();
  if (Alive(owner)) owner->enabled = ownerWasEnabled;
  if (Alive(dialog)) DestroyWindow(dialog);
  LogEvent("end " + t->name + " " + std::to_string(result));
  return result;
}

// Only marks the dialog; the loop in DialogBoxParamA notices the mark after the current message or
// action list and does the destroying. The first result stands: ending with 1 and then with 2
// returns TRUE twice and leaves 1.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!Alive(dialog) || !dialog->dlgproc) return FALSE;
  if (!dialog->ended) {
    dialog->ended = true;
    dialog->result = result;
  }
  return TRUE;
}

// Takes its answer from the script at once and dispatches no queued messages. The caption must
// match exactly, while text and type are compared only if the step gives them.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string t = text ? text : "", c = caption ? caption : "";
  std::string seen = "box '" + c + "'|'" + t + "'|" + std::to_string(type) + (owner ? "|owned" : "|no owner");
  auto& script = Win().script;
  if (script.empty()) throw sim::ScriptError("unexpected " + seen + ": the script has no step left");
  // A copy, since the step leaves the script before its calls run, and such a call may open
  // another box that needs the next step.
  const sim::Step step = script.front().step;
  if (step.kind != sim::Step::Box) {
    throw sim::ScriptError("unexpected " + seen + ": the next step expects " + StepText(step));
  }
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

// Sets a pending code and queues nothing, so messages already posted are still delivered before
// the quit is seen.
void PostQuitMessage(int code) { Win().quit = code; }

// The message range is ignored. With a window given, messages for others are skipped but stay
// queued, and a quit is not reported. After PostQuitMessage(3) with one message queued, removing
// peeks without a window yield that message, then WM_QUIT with wParam 3, then FALSE.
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
  // A window may be destroyed between posting and dispatching; its message is dropped and not
  // counted.
  if (!msg || !Alive(msg->hwnd)) return 0;
  ++Win().dispatches;
  return SendTo(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

HWND GetActiveWindow() { return InnermostDialog(); }

// ---- the test side ---------------------------------------------------------------

namespace sim {

uint64_t PeekCount() { return Win().peeks; }

uint64_t DispatchCount() { return Win().dispatches; }

HWND CreateDialogForTest(const std::string& templateName, DLGPROC proc, HWND owner) {
  const DialogTemplate* t = FindDialogTemplate(templateName);
  if (!t) throw ScriptError("no dialog template " + templateName);
  const int cw = DuX(t->w), ch = DuY(t->h);
  const bool framed = (t->style & WS_CAPTION) != 0;
  // The template gives the size of the client area, so frame and caption are added around it.
  const int w = cw + (framed ? 2 * kDlgFrame : 0), h = ch + (framed ? 2 * kDlgFrame + kCaption : 0);
  POINT origin{0, 0};
  if (Alive(owner)) origin = ClientOrigin(owner);
  const int x = origin.x + DuX(t->x), y = origin.y + DuY(t->y);
  HWND dialog = NewWindow("#32770", t->caption, t->style & ~WS_CHILD, 0, RECT{x, y, x + w, y + h}, owner, 0);
  dialog->templateName = t->name;
  for (const ControlTemplate& c : t->controls) {
    // Position and size are converted separately, so controls of equal template width get equal
    // pixel widths wherever they stand.
    NewWindow(c.cls, c.text, c.style, c.exStyle,
              RECT{DuX(c.x), DuY(c.y), DuX(c.x) + DuX(c.w), DuY(c.y) + DuY(c.h)}, dialog, c.id);
  }
  if (proc) {
    dialog->dlgproc = proc;
    proc(dialog, WM_INITDIALOG, 0, 0);
  }
  return dialog;
}

// Leaves `result` untouched while the dialog has not ended; a null `result` just asks whether it
// has.
bool DialogEnded(HWND dialog, INT_PTR* result) {
  if (!dialog || !dialog->ended) return false;
  if (result) *result = dialog->result;
  return true;
}

}  // namespace sim
