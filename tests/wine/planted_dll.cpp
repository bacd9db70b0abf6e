// planted.dll: a DLL that tells when it was loaded. The Wine tests copy it,
// under the names of system libraries, beside SETUP.EXE, where a careless
// program would load it in place of the system's own.
//
// When it is loaded it writes C:\QMPLANTED\<its own file name>.loaded with
// its full path and the program that loaded it, then refuses to stay
// (DllMain returns FALSE), so the loader unloads it and nothing of it runs
// again. It imports nothing but kernel32 (no C runtime), so that it loads
// and writes its mark even under the name of the runtime's own DLL.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

const WCHAR MarkFolder[] = L"C:\\QMPLANTED";

// Appends the ANSI form of a UTF-16 text to the open file.
void WriteText(HANDLE file, const WCHAR* text) {
  char bytes[2 * MAX_PATH];
  const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  DWORD written = 0;
  if (length > 1) WriteFile(file, bytes, static_cast<DWORD>(length - 1), &written, nullptr);
}

void Mark(HMODULE self) {
  WCHAR dll[MAX_PATH], program[MAX_PATH], mark[2 * MAX_PATH];
  if (!GetModuleFileNameW(self, dll, MAX_PATH)) return;
  if (!GetModuleFileNameW(nullptr, program, MAX_PATH)) program[0] = 0;
  const WCHAR* name = dll;
  for (const WCHAR* p = dll; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  CreateDirectoryW(MarkFolder, nullptr);
  lstrcpyW(mark, MarkFolder);
  lstrcatW(mark, L"\\");
  lstrcatW(mark, name);
  lstrcatW(mark, L".loaded");
  HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  WriteText(file, L"dll=");
  WriteText(file, dll);
  WriteText(file, L"\r\nprogram=");
  WriteText(file, program);
  WriteText(file, L"\r\n");
  CloseHandle(file);
}

}  // namespace

// The DLL's entry point itself (there is no runtime to call it).
extern "C" BOOL WINAPI PlantedEntry(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  Mark(self);
  return FALSE;
}
