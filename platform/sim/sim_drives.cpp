// Simulated drives: the configured drive letters, their types, and the
// error mode that keeps the system's "drive not ready" boxes away.
#include "platform/sim/sim_kernel.h"

namespace {

struct DriveState {
  UINT errorMode = 0;
};

DriveState& Drives() {
  static DriveState state;
  return state;
}

}  // namespace

namespace sim::detail {

void ResetDrives() { Drives() = DriveState{}; }

}  // namespace sim::detail

using namespace sim::detail;

UINT SetErrorMode(UINT mode) {
  const UINT old = Drives().errorMode;
  Drives().errorMode = mode;
  return old;
}

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  for (char d : sim::detail::TheWorld().config.drives) {
    const char u = UpperChar(d);
    if (u >= 'A' && u <= 'Z') mask |= 1u << (u - 'A');
  }
  return mask;
}

UINT GetDriveTypeA(LPCSTR root) {
  char drive = CurrentDirectory().drive;
  if (root != nullptr && root[0] != '\0') {
    if (!IsDriveLetter(root[0]) || root[1] != ':') return DRIVE_NO_ROOT_DIR;
    drive = UpperChar(root[0]);
  }
  if (!DriveAvailable(drive)) return DRIVE_NO_ROOT_DIR;
  return drive == 'A' || drive == 'B' ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

