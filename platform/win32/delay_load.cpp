#include "platform/win32/delay_load.h"

#include "platform/dll_search.h"
#include "platform/win.h"
// After the system's headers, whose types it uses.
#include <delayimp.h>

namespace {

// The helper asks before it loads a library; a module returned here is used
// as that library, so the helper's own search by name never happens.
FARPROC WINAPI FromSystemFolder(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr) return nullptr;
  return reinterpret_cast<FARPROC>(LoadSystemLibrary(info->szDll));
}

}  // namespace

void TakeDelayLoadsFromSystemFolder() { __pfnDliNotifyHook2 = FromSystemFolder; }
