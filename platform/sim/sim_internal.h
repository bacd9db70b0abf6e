// Shared internals of the simulated platform (not for tests or logic).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

// Base of every kernel-style handle (files, find handles, tokens); CloseHandle
// deletes it.
struct SimObject {
  virtual ~SimObject() = default;
};

namespace sim::detail {

struct World {
  std::filesystem::path sandbox;
  Config config;
  std::vector<std::string> events;
  DWORD lastError = 0;
  uint64_t tick = 0;
  bool localAllocFails = false;
  bool localFreeFails = false;
  int liveLocalBlocks = 0;
};
World& TheWorld();

void LogEvent(const std::string& event);

// ---- dialog templates, read from the resource scripts (sim_rc.cpp) ----
struct ControlTemplate {
  std::string cls;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "LISTBOX" or a registered class
  std::string text;
  int id = 0;
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
};
struct DialogTemplate {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
  DWORD style = 0;
  std::string caption, font;
  int fontSize = 0;
  std::vector<ControlTemplate> controls;
};
// Parses resource-script text; throws ScriptError naming the line on a
// statement it does not understand.
std::vector<DialogTemplate> ParseDialogs(const std::string& text, const std::string& fileName);
// The templates of the installer's resource scripts (resources/*.rc), less
// those removed by the test; nullptr when there is none of that name (any case).
const DialogTemplate* FindDialogTemplate(const std::string& name);
void ResetTemplates();

// ---- GDI objects that other parts create (sim_gdi.cpp) ----
HBITMAP MakeBitmap(int width, int height);

// Each part of the simulation keeps its own state and clears it here; Reset
// calls every one of them (sim_window.cpp, sim_gdi.cpp, sim_file.cpp,
// sim_registry.cpp, sim_system.cpp).
void ResetWindows();
void ResetGdi();
void ResetFiles();
// Closes every open file handle (a process ends) and forgets KillWhen.
void CloseOpenFiles();
// One call that may change the disks or the registry, for KillAfterChanges:
// made on the call's stack, Done() once its change stands (which throws
// ProcessKilled when that change is the one the test chose). The calls a
// call makes inside itself (the registry write of a delayed move, the file
// write of an INI change) count with it, as one change.
class ChangeCount {
 public:
  ChangeCount();
  ~ChangeCount();
  ChangeCount(const ChangeCount&) = delete;
  ChangeCount& operator=(const ChangeCount&) = delete;
  void Done();
  // True when this change is the one KillInsideChange chose: the call then
  // leaves what the first of its two steps leaves and throws ProcessKilled.
  bool TornHere();
};
// No kill after a number of changes waits any more (a process ends).
void ForgetKillAfterChanges();
void ResetRegistry();
void ResetSystem();

}  // namespace sim::detail
