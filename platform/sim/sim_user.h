// Internals shared by the simulated windows and controls (sim_window.cpp),
// the message queue and modal loops (sim_modal.cpp) and the scripted user
// (sim_script.cpp); not for tests or logic.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Metrics of the simulated display: dialog base units of an 8-point
// "MS Sans Serif" dialog and the frame sizes of a modal dialog.
constexpr int kBaseX = 6, kBaseY = 13;
constexpr int kBorder = 1, kDlgFrame = 3, kCaption = 18;

constexpr DWORD kErrorInvalidWindowHandle = 1400;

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

WindowState& Win();

// ---- windows (sim_window.cpp) ----
std::string Upper(std::string s);
bool Alive(HWND h);
// Dialog units to pixels.
int DuX(int du);
int DuY(int du);
// Screen position of a window's client origin.
POINT ClientOrigin(HWND h);
HWND NewWindow(const std::string& cls, const std::string& text, DWORD style, DWORD exStyle, RECT rect,
               HWND parent, int id);
// The live control `id` of `dialog`, or nullptr.
HWND Child(HWND dialog, int id);
// Sends a message: the dialog or window procedure, else the control's own handling.
LRESULT SendTo(HWND h, UINT msg, WPARAM w, LPARAM l);
// The first top-level window that waits for WM_PAINT, or nullptr.
HWND PaintPending();

// ---- the queue and the modal loops (sim_modal.cpp) ----
std::string Describe(HWND dialog);
HWND InnermostDialog();
void Post(HWND h, UINT msg, WPARAM w, LPARAM l);

// ---- the scripted user (sim_script.cpp) ----
void RunActions(HWND dialog, const std::vector<Action>& actions);
std::string StepText(const Step& s);
// One more queue check while a dialog is up: advances a pending pump step.
void QueueCheck();

}  // namespace sim::detail
