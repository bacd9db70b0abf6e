// The scripted user: the steps a test gives, matched against what the
// installer puts up, and the actions they take on its dialogs.
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_user.h"

namespace sim::detail {

// Plays the user: steps wait in a queue in the shared window state, and when one falls due its
// actions are carried out on the dialog in order. Texts and check marks are sent and take effect
// at once, while presses, selections and closing are posted and reach the dialog when its loop
// next takes messages. The functions in namespace sim build the steps and fill the queue. Pump
// steps are counted and released here by QueueCheck, and a step blocks those behind it until it is
// taken off.
void RunActions(HWND dialog, const std::vector<Action>& actions) {
  for (const Action& a : actions) {
    // Call and Close carry no control id, so none is looked up for them.
    HWND control = a.kind == Action::Call || a.kind == Action::Close ? nullptr : Child(dialog, a.id);
    // Press may name an id without a control, such as a command the dialog handles with no button
    // for it. The message then carries a null control handle.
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
          // Compared without regard to case, and the first match wins.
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
        // Set before the message is posted, so that the dialog's handler already reads the new
        // selection. Setting it sends no notification, hence the post below.
        control->cursel = found;
        const WORD code = static_cast<WORD>(a.kind == Action::DoubleClickItem ? LBN_DBLCLK : LBN_SELCHANGE);
        // WM_COMMAND carries the control id in the low 16 bits and the notification code in the
        // high ones.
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

void QueueCheck() {
  auto& script = Win().script;
  HWND dialog = InnermostDialog();
  // Only the front step counts, so a pump step behind another step doesn't start counting until
  // that one is gone.
  if (script.empty() || !dialog || script.front().step.kind != Step::Pump) return;
  ScriptedStep& s = script.front();
  if (s.step.caption != dialog->text) return;
  // With pumps at 3, the first two checks return here and the third goes on. Values of 0 and 1
  // both fire at the first check.
  if (++s.queueChecks < s.step.pumps) return;
  // Copied because pop_front destroys the step that s refers to. It leaves the queue before its
  // actions run, so an action that adds steps or leads to another check doesn't meet it again.
  Step step = s.step;
  script.pop_front();
  LogEvent("pump " + dialog->templateName + " after " + std::to_string(step.pumps));
  RunActions(dialog, step.actions);
}

}  // namespace sim::detail

using namespace sim::detail;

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
  // The text is set here and left unset in AnswerAny, and StepText names it just when it is
  // present.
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
  // Steps left over from an earlier script are dropped, not run first.
  Win().script.clear();
  for (auto& s : steps) AddStep(std::move(s));
}

// Each step starts with its count of queue checks at zero.
void AddStep(Step step) { Win().script.push_back({std::move(step)}); }

bool ScriptDone() { return Win().script.empty(); }

size_t StepsLeft() { return Win().script.size(); }

}  // namespace sim
