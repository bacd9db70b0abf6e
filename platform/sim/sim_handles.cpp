// Simulated kernel handles: the table of live handles behind HANDLE, the
// process pseudo-handle, CloseHandle, and the last error of the calls.
#include <set>

#include "platform/sim/sim_kernel.h"

namespace {

// Never destroyed: a handle that the program holds in a static owner until
// the process ends (a run killed by a test leaves its rename list open) is
// closed after every other static is gone.
std::set<SimObject*>& LiveHandles() {
  static std::set<SimObject*>* const handles = new std::set<SimObject*>;
  return *handles;
}

void Fail(DWORD error) { SetLastError(error); }

}  // namespace

namespace sim::detail {

HANDLE AddHandle(SimObject* object) {
  LiveHandles().insert(object);
  return object;
}

bool IsLiveHandle(HANDLE handle) { return handle != nullptr && LiveHandles().count(handle) != 0; }

size_t LiveHandleCount() { return LiveHandles().size(); }

bool DeleteHandle(HANDLE handle) {
  if (!IsLiveHandle(handle)) return false;
  LiveHandles().erase(handle);
  delete handle;
  return true;
}

HANDLE ProcessPseudoHandle() {
  static SimObject process;
  return &process;
}

}  // namespace sim::detail

DWORD GetLastError() { return sim::detail::TheWorld().lastError; }
void SetLastError(DWORD error) { sim::detail::TheWorld().lastError = error; }

BOOL CloseHandle(HANDLE handle) {
  if (handle == sim::detail::ProcessPseudoHandle()) return TRUE;
  if (!sim::detail::DeleteHandle(handle)) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
