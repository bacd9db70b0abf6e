// Owners of Win32 resources. One move-only template, Scoped, holds a
// resource and gives it back with the call that belongs to it when the owner
// ends, is reset or is assigned over; a moved-from owner holds nothing. Each
// kind of resource is one alias below: what is held, the call that gives it
// back, and what "nothing" is.
#pragma once

#include <utility>

#include "platform/win.h"

namespace scoped {

// What an empty owner holds, and how it is told apart.
struct NullIsEmpty {  // nullptr, or a record of all zeros
  template <class T>
  static T Value() { return T{}; }
  template <class T>
  static bool Is(const T& resource) { return resource == T{}; }
};
struct InvalidIsEmpty {  // INVALID_HANDLE_VALUE
  template <class T>
  static T Value() { return INVALID_HANDLE_VALUE; }
  template <class T>
  static bool Is(const T& resource) { return resource == INVALID_HANDLE_VALUE; }
};
struct NullOrInvalidIsEmpty {  // either: kernel calls give back one or the other
  template <class T>
  static T Value() { return INVALID_HANDLE_VALUE; }
  template <class T>
  static bool Is(const T& resource) { return resource == nullptr || resource == INVALID_HANDLE_VALUE; }
};
struct FailedIsEmpty {  // a failed HRESULT
  template <class T>
  static T Value() { return E_FAIL; }
  template <class T>
  static bool Is(const T& resource) { return FAILED(resource); }
};

}  // namespace scoped

// Holds a T and calls Free on it, unless it is Empty's value. put() hands the
// address of the slot to a call that fills it, after giving back what it held.
template <class T, void (*Free)(T), class Empty = scoped::NullIsEmpty>
class Scoped {
 public:
  Scoped() = default;
  explicit Scoped(T resource) : resource_(resource) {}
  ~Scoped() { reset(); }
  Scoped(Scoped&& other) noexcept : resource_(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

  const T& get() const { return resource_; }
  bool valid() const { return !Empty::Is(resource_); }
  explicit operator bool() const { return valid(); }
  T operator->() const { return resource_; }  // for interface pointers
  // Gives up ownership without giving the resource back.
  T release() { return std::exchange(resource_, Empty::template Value<T>()); }
  // Gives back what is held (if anything) and takes `resource`.
  void reset(T resource = Empty::template Value<T>()) {
    if (valid()) Free(resource_);
    resource_ = resource;
  }
  T* put() {
    reset();
    return &resource_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  T resource_ = Empty::template Value<T>();
};

namespace scoped {

// A window's device context from GetDC, with the window ReleaseDC needs.
struct WindowDc {
  HWND window;
  HDC dc;
  operator HDC() const { return dc; }
  bool operator==(const WindowDc& other) const { return window == other.window && dc == other.dc; }
};
// An object selected into a device context, with the one it replaced.
struct Selection {
  HDC dc;
  HGDIOBJ replaced;
  bool operator==(const Selection& other) const { return dc == other.dc && replaced == other.replaced; }
};

// The calls that give each kind back.
inline void Close(HANDLE handle) { CloseHandle(handle); }
inline void EndSearch(HANDLE search) { FindClose(search); }
inline void CloseKey(HKEY key) { RegCloseKey(key); }
inline void Release(WindowDc dc) {
  if (dc.dc != nullptr) ReleaseDC(dc.window, dc.dc);
}
inline void DeleteMemoryDc(HDC dc) { DeleteDC(dc); }
template <class T>
void DeleteGdiObject(T object) {
  DeleteObject(object);
}
inline void SelectBack(Selection selection) {
  if (selection.dc != nullptr && selection.replaced != nullptr) SelectObject(selection.dc, selection.replaced);
}
inline void Uninitialize(HRESULT) { CoUninitialize(); }
template <class T>
void ReleaseInterface(T* object) {
  object->Release();
}

}  // namespace scoped

// A kernel handle (files, tokens); nullptr and INVALID_HANDLE_VALUE are both "none".
using ScopedHandle = Scoped<HANDLE, scoped::Close, scoped::NullOrInvalidIsEmpty>;
// A file search from FindFirstFileA.
using ScopedFindHandle = Scoped<HANDLE, scoped::EndSearch, scoped::InvalidIsEmpty>;
// An open registry key.
using ScopedKey = Scoped<HKEY, scoped::CloseKey>;
// The device context of a window (ScopedDcOf).
using ScopedDc = Scoped<scoped::WindowDc, scoped::Release>;
// A memory device context from CreateCompatibleDC.
using ScopedMemDc = Scoped<HDC, scoped::DeleteMemoryDc>;
// A pen, brush, font or bitmap made by the program; T is its handle type.
template <class T = HGDIOBJ>
using ScopedGdiObject = Scoped<T, scoped::DeleteGdiObject<T>>;
// An object selected into a device context until the owner ends (ScopedSelect).
using ScopedSelection = Scoped<scoped::Selection, scoped::SelectBack>;
// COM for the thread, from CoInitialize's result: uninitialised only when that succeeded.
using ScopedCoInit = Scoped<HRESULT, scoped::Uninitialize, scoped::FailedIsEmpty>;
// A COM interface pointer, holding one reference.
template <class T>
using ComPtr = Scoped<T*, scoped::ReleaseInterface<T>>;

// The device context of `window` (GetDC), given back with ReleaseDC.
inline ScopedDc ScopedDcOf(HWND window) { return ScopedDc({window, GetDC(window)}); }
// Selects `object` into `dc`; the object it replaced is selected back when
// the owner ends, so that `object` can be deleted afterwards.
inline ScopedSelection ScopedSelect(HDC dc, HGDIOBJ object) {
  return ScopedSelection({dc, SelectObject(dc, object)});
}
