// One run at a time of the installer and of the uninstaller. Two installers
// running at once would write the same files, the same rename list and the
// same registry entries, each undoing the other's work; an uninstaller
// running beside an installer would take away files the installer has just
// written, and the installer would then report a complete installation. So
// each program holds a named mutex of its own from its first acts to its
// end and looks for the other's; a run that finds either says so and ends
// before it opens a window or writes anything.
#pragma once

#include <string>

#include "platform/scoped.h"

// The installer's mutex, made from MakerFolder and ProductName:
// "<MakerFolder> <ProductName> Setup". It is asked for in the global
// namespace first ("Global\" before it: the runs of all users' sessions),
// and as it stands on a system that has no such namespace; so is the
// uninstaller's.
std::string SetupMutexName();
// The uninstaller's: "<MakerFolder> <ProductName> Uninstall".
std::string RemovalMutexName();

// The outcome of ClaimSingleRun and ClaimSingleRemoval.
struct SingleRun {
  ScopedHandle mutex;         // held for the whole run; empty when not had
  bool otherRunning = false;  // another run holds one of the mutexes: this one must end
  std::string refusal;        // then the text of the box that says so (captioned ProductName)
};

// The installer's claim: creates (or opens) SetupMutexName's mutex.
// otherRunning when it existed already (ERROR_ALREADY_EXISTS) or belongs to
// a run of another user that this one may not open (ERROR_ACCESS_DENIED),
// with AlreadyRunningText; else when a removal holds its mutex
// (RemovalRunningText). When the system can make no mutex at all, nothing is
// set and the run goes on: there is nothing better to do.
SingleRun ClaimSingleRun();

// The uninstaller's claim, the same with the roles exchanged: its own mutex
// RemovalMutexName (RemovalAlreadyRunningText), then the installer's
// (InstallationRunningText).
SingleRun ClaimSingleRemoval();

// The box texts, one per case.
std::string AlreadyRunningText();         // installer: another installation runs
std::string RemovalRunningText();         // installer: a removal runs
std::string InstallationRunningText();    // uninstaller: an installation runs
std::string RemovalAlreadyRunningText();  // uninstaller: another removal runs
