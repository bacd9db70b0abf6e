// Owners of Win32 resources: one small wrapper per kind, each releasing its
// resource with the call that belongs to it when it goes out of scope.
// Non-copyable and movable; a moved-from wrapper owns nothing.
#pragma once

#include <utility>

#include "platform/win.h"

// A kernel handle (files, tokens), closed with CloseHandle. Both nullptr and
// INVALID_HANDLE_VALUE count as "no handle".
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { reset(); }
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return valid(); }
  // Gives up ownership without closing.
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Closes the handle held (if any) and takes `handle`.
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A file search from FindFirstFileA, closed with FindClose.
// INVALID_HANDLE_VALUE counts as "no search".
class ScopedFindHandle {
 public:
  explicit ScopedFindHandle(HANDLE search) : search_(search) {}
  ~ScopedFindHandle() { reset(); }
  ScopedFindHandle(ScopedFindHandle&& other) noexcept
      : search_(std::exchange(other.search_, INVALID_HANDLE_VALUE)) {}
  ScopedFindHandle& operator=(ScopedFindHandle&& other) noexcept {
    if (this != &other) {
      reset();
      search_ = std::exchange(other.search_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  ScopedFindHandle(const ScopedFindHandle&) = delete;
  ScopedFindHandle& operator=(const ScopedFindHandle&) = delete;

  HANDLE get() const { return search_; }
  explicit operator bool() const { return search_ != INVALID_HANDLE_VALUE; }

 private:
  void reset() {
    if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
    search_ = INVALID_HANDLE_VALUE;
  }
  HANDLE search_;
};

// An open registry key, closed with RegCloseKey. put() hands the address of
// the slot to RegOpenKeyExA/RegCreateKeyExA after closing what it held.
class ScopedKey {
 public:
  ScopedKey() = default;
  explicit ScopedKey(HKEY key) : key_(key) {}
  ~ScopedKey() { reset(); }
  ScopedKey(ScopedKey&& other) noexcept : key_(other.release()) {}
  ScopedKey& operator=(ScopedKey&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  HKEY* put() {
    reset();
    return &key_;
  }
  HKEY release() { return std::exchange(key_, nullptr); }
  void reset(HKEY key = nullptr) {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = key;
  }

 private:
  HKEY key_ = nullptr;
};

// The device context of a window from GetDC, given back with ReleaseDC.
class ScopedDc {
 public:
  explicit ScopedDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~ScopedDc() { reset(); }
  ScopedDc(ScopedDc&& other) noexcept
      : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
  ScopedDc& operator=(ScopedDc&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  ScopedDc(const ScopedDc&) = delete;
  ScopedDc& operator=(const ScopedDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  void reset() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
    dc_ = nullptr;
  }
  HWND window_;
  HDC dc_;
};

// A memory device context from CreateCompatibleDC, deleted with DeleteDC.
class ScopedMemDc {
 public:
  explicit ScopedMemDc(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
  ~ScopedMemDc() { reset(); }
  ScopedMemDc(ScopedMemDc&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
  ScopedMemDc& operator=(ScopedMemDc&& other) noexcept {
    if (this != &other) {
      reset();
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  ScopedMemDc(const ScopedMemDc&) = delete;
  ScopedMemDc& operator=(const ScopedMemDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  void reset() {
    if (dc_ != nullptr) DeleteDC(dc_);
    dc_ = nullptr;
  }
  HDC dc_;
};

// A pen, brush, font or bitmap made by the program, deleted with
// DeleteObject. T is the handle type (HPEN, HBRUSH, HFONT, HBITMAP).
template <class T = HGDIOBJ>
class ScopedGdiObject {
 public:
  ScopedGdiObject() = default;
  explicit ScopedGdiObject(T object) : object_(object) {}
  ~ScopedGdiObject() { reset(); }
  ScopedGdiObject(ScopedGdiObject&& other) noexcept : object_(other.release()) {}
  ScopedGdiObject& operator=(ScopedGdiObject&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;

  T get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T release() { return std::exchange(object_, nullptr); }
  void reset(T object = nullptr) {
    if (object_ != nullptr) DeleteObject(object_);
    object_ = object;
  }

 private:
  T object_ = nullptr;
};

// Selects an object into a device context and selects the previous one back
// when it ends, so that the object can be deleted afterwards.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~ScopedSelect() { reset(); }
  ScopedSelect(ScopedSelect&& other) noexcept
      : dc_(std::exchange(other.dc_, nullptr)), old_(std::exchange(other.old_, nullptr)) {}
  ScopedSelect& operator=(ScopedSelect&& other) noexcept {
    if (this != &other) {
      reset();
      dc_ = std::exchange(other.dc_, nullptr);
      old_ = std::exchange(other.old_, nullptr);
    }
    return *this;
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  void reset() {
    if (dc_ != nullptr && old_ != nullptr) SelectObject(dc_, old_);
    old_ = nullptr;
  }
  HDC dc_;
  HGDIOBJ old_;
};

// COM initialised for the thread for the wrapper's lifetime: CoUninitialize
// follows only a CoInitialize that succeeded (S_OK or S_FALSE).
class ScopedCoInit {
 public:
  ScopedCoInit() : result_(CoInitialize(nullptr)) {}
  ~ScopedCoInit() { reset(); }
  ScopedCoInit(ScopedCoInit&& other) noexcept : result_(std::exchange(other.result_, E_FAIL)) {}
  ScopedCoInit& operator=(ScopedCoInit&& other) noexcept {
    if (this != &other) {
      reset();
      result_ = std::exchange(other.result_, E_FAIL);
    }
    return *this;
  }
  ScopedCoInit(const ScopedCoInit&) = delete;
  ScopedCoInit& operator=(const ScopedCoInit&) = delete;

  HRESULT result() const { return result_; }

 private:
  void reset() {
    if (SUCCEEDED(result_)) CoUninitialize();
    result_ = E_FAIL;
  }
  HRESULT result_;
};

// A COM interface pointer, released with Release. put() and put_void() hand
// the address of the slot to CoCreateInstance/QueryInterface after
// releasing what it held.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* object) : object_(object) {}  // takes over one reference
  ~ComPtr() { reset(); }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T** put() {
    reset();
    return &object_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset(T* object = nullptr) {
    if (object_ != nullptr) object_->Release();
    object_ = object;
  }

 private:
  T* object_ = nullptr;
};
