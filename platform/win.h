// The one seam between the installer's logic and the operating system.
//
// The logic calls the Win32 API by its own names. On Windows (the i686
// cross build) this header brings in the system headers and every call goes
// straight to the system. On Linux it brings in the simulated backend, which
// declares the same names, types and constants (narrowed to what the
// installer uses) and implements them over a sandbox folder, an in-memory
// registry and a scripted user; see platform/sim/sim.h for the test side.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include "platform/win32/late_bound.h"
// The simulation's test aborts (see below); never thrown on Windows.
struct SimulationAbort {};
#else
#include "sim/simwin.h"
#endif

// The simulated backend throws an exception derived from SimulationAbort to
// end a test at once when the installer does what the test's script does not
// expect. The installer's guards at the system boundary, which catch
// everything else, let it pass.

// Private message with which each long stage starts its own work once its
// dialog's message loop runs.
constexpr UINT StartWork = 0x7D00;
