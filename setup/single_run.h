// One installation at a time. Two installers running at once would write the
// same files, the same rename list and the same registry entries, each
// undoing the other's work, so a run holds a named mutex from its first acts
// to its end, and a second SETUP.EXE started meanwhile finds it and ends
// before it opens a window or writes anything.
#pragma once

#include <string>

#include "platform/scoped.h"

// The mutex's name, made from ProductName: "Brevanto Quelmar! Setup" with the
// shipped settings. It is asked for in the global namespace first
// ("Global\" before it: the runs of all users' sessions), and as it stands
// on a system that has no such namespace.
std::string SetupMutexName();

// The outcome of ClaimSingleRun.
struct SingleRun {
  ScopedHandle mutex;          // held for the whole run; empty when not had
  bool otherRunning = false;   // another run holds the mutex: this one must end
};

// Creates (or opens) the mutex. otherRunning when it existed already
// (ERROR_ALREADY_EXISTS) or belongs to a run of another user that this one
// may not open (ERROR_ACCESS_DENIED). When the system can make no mutex at
// all, neither is set and the run goes on: there is nothing better to do.
SingleRun ClaimSingleRun();

// The box text for a second run (captioned ProductName).
std::string AlreadyRunningText();
