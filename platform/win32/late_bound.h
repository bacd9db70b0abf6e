// The shell and COM functions the installer calls, bound on first use.
//
// shell32 and ole32 are not imported: bound when the program starts, they and
// the libraries they need in turn would be loaded before the installer can
// restrict the DLL search (under Wine, shell32 brings shlwapi and shcore, and
// a shcore.dll beside the installer would be taken in place of the system's).
// Each function below loads its library by its full path in the system
// folder (LoadSystemLibrary) at its first call and takes the function from
// it with GetProcAddress; later calls go straight to the bound function.
//
// The installer calls these functions by their Win32 names: this header,
// included by platform/win.h after the system's headers, maps each name to
// the bound form.
//
// When the library cannot be loaded or lacks the function, the first call
// shows a box naming both ("Error", OK only) and every call fails as the
// system's function reports a failure: CoInitialize and CoCreateInstance
// return E_FAIL (CoCreateInstance also sets *object to nullptr),
// CoUninitialize does nothing, ShellExecuteA returns SE_ERR_DLLNOTFOUND.
#pragma once

namespace late_bound {

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show);

}  // namespace late_bound

#define CoInitialize late_bound::CoInitialize
#define CoUninitialize late_bound::CoUninitialize
#define CoCreateInstance late_bound::CoCreateInstance
#define ShellExecuteA late_bound::ShellExecuteA
