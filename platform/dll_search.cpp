/*
 * Narrows the DLL search for the whole process, and apart from that loads single system libraries
 * by a full path built from the system folder.
 */
#include "platform/dll_search.h"

#include <string>

#include "platform/kernel_proc.h"

#ifdef LOAD_LIBRARY_SEARCH_SYSTEM32
static_assert(DllSearchSystemFolder == LOAD_LIBRARY_SEARCH_SYSTEM32, "the system's flag for its own folder");
#endif

namespace {

typedef BOOL(WINAPI* SetDefaultDllDirectoriesProc)(DWORD flags);
typedef BOOL(WINAPI* SetDllDirectoryAProc)(LPCSTR folder);

}  // namespace

void RestrictDllSearch() {
  if (auto setDefault = KernelProc<SetDefaultDllDirectoriesProc>("SetDefaultDllDirectories"))
    setDefault(DllSearchSystemFolder);
  if (auto setFolder = KernelProc<SetDllDirectoryAProc>("SetDllDirectoryA")) setFolder("");
}

HMODULE LoadSystemLibrary(const char* fileName) {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  // For a buffer that is too small the call returns the size needed, not a copied length, so such
  // a result must not reach the string below.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::string path(folder, length);
  if (path.back() != '\\') path += '\\';
  path += fileName;
  if (path.size() >= MAX_PATH) return nullptr;
  return LoadLibraryA(path.c_str());
}
