/*
 * Forwards four shell and COM calls to system functions looked up while the program runs. Each
 * wrapper asks its own LateFunction object for a pointer, which the object looks up once and
 * keeps, and then either calls through it or returns a failure value of its own. The header's
 * macros are undefined first, since otherwise the definitions and type checks below would expand
 * to the late_bound names.
 */
#include "platform/win.h"
// The definitions below use the system's own names.
#undef CoInitialize
#undef CoUninitialize
#undef CoCreateInstance
#undef ShellExecuteA

#include <string>
#include <type_traits>

#include "platform/dll_search.h"

namespace {

// One function of a system library, found at the first call and kept.
template <class Proc>
class LateFunction {
 public:
  // Only the two pointers are stored, so the global objects below are ready before any dynamic
  // initialisation and load nothing by themselves. Both strings must outlive the object, as
  // literals do.
  constexpr LateFunction(const char* library, const char* name) : library_(library), name_(name) {}

  // The function, or nullptr when it cannot be had; the first failure shows
  // the box, later calls stay silent.
  Proc Get() {
    if (!looked_) {
      // Set before the work starts, so a call that arrives while the box below is still open gets
      // nullptr instead of a second lookup and box.
      looked_ = true;
      const HMODULE module = LoadSystemLibrary(library_);
      if (module != nullptr)
        proc_ = reinterpret_cast<Proc>(reinterpret_cast<void*>(::GetProcAddress(module, name_)));
      // A failed load leaves proc_ null too, so this one test covers a missing library and a
      // missing function.
      if (proc_ == nullptr) {
        const std::string text = std::string("The system library ") + library_ +
                                 " cannot be used: its function " + name_ +
                                 " was not found in the Windows system folder.";
        ::MessageBoxA(nullptr, text.c_str(), "Error", MB_OK);
      }
    }
    return proc_;
  }

 private:
  const char* library_;
  const char* name_;
  bool looked_ = false;
  Proc proc_ = nullptr;
};

using CoInitializeProc = HRESULT(WINAPI*)(LPVOID);
using CoUninitializeProc = void(WINAPI*)();
using CoCreateInstanceProc = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
using ShellExecuteAProc = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);

// The types above must be those of the system's declarations.
static_assert(std::is_same_v<CoInitializeProc, decltype(&::CoInitialize)>);
static_assert(std::is_same_v<CoUninitializeProc, decltype(&::CoUninitialize)>);
static_assert(std::is_same_v<CoCreateInstanceProc, decltype(&::CoCreateInstance)>);
static_assert(std::is_same_v<ShellExecuteAProc, decltype(&::ShellExecuteA)>);

LateFunction<CoInitializeProc> BoundCoInitialize("ole32.dll", "CoInitialize");
LateFunction<CoUninitializeProc> BoundCoUninitialize("ole32.dll", "CoUninitialize");
LateFunction<CoCreateInstanceProc> BoundCoCreateInstance("ole32.dll", "CoCreateInstance");
LateFunction<ShellExecuteAProc> BoundShellExecuteA("shell32.dll", "ShellExecuteA");

}  // namespace

namespace late_bound {

HRESULT CoInitialize(LPVOID reserved) {
  const auto proc = BoundCoInitialize.Get();
  return proc != nullptr ? proc(reserved) : E_FAIL;
}

void CoUninitialize() {
  if (const auto proc = BoundCoUninitialize.Get()) proc();
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  if (const auto proc = BoundCoCreateInstance.Get()) return proc(clsid, outer, context, iid, object);
  if (object != nullptr) *object = nullptr;
  return E_FAIL;
}

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
  if (const auto proc = BoundShellExecuteA.Get()) return proc(owner, verb, file, parameters, folder, show);
  // ShellExecuteA reports success by a value above 32; this constant is 32, so the usual test sees
  // a failure.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
}

}  // namespace late_bound
