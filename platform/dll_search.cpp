#include "platform/dll_search.h"

#include <string>

#ifdef LOAD_LIBRARY_SEARCH_SYSTEM32
static_assert(DllSearchSystemFolder == LOAD_LIBRARY_SEARCH_SYSTEM32, "the system's flag for its own folder");
#endif

namespace {

typedef BOOL(WINAPI* SetDefaultDllDirectoriesProc)(DWORD flags);
typedef BOOL(WINAPI* SetDllDirectoryAProc)(LPCSTR folder);

// kernel32's export of that name cast to its type, or nullptr when this
// system has none.
template <class Proc>
Proc KernelProc(HMODULE kernel, const char* name) {
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

}  // namespace

void RestrictDllSearch() {
  // kernel32 is mapped into every process before its first instruction runs:
  // asking for its handle loads nothing.
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (auto setDefault = KernelProc<SetDefaultDllDirectoriesProc>(kernel, "SetDefaultDllDirectories"))
    setDefault(DllSearchSystemFolder);
  if (auto setFolder = KernelProc<SetDllDirectoryAProc>(kernel, "SetDllDirectoryA")) setFolder("");
}

HMODULE LoadSystemLibrary(const char* fileName) {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::string path(folder, length);
  if (path.back() != '\\') path += '\\';
  path += fileName;
  if (path.size() >= MAX_PATH) return nullptr;
  return LoadLibraryA(path.c_str());
}
