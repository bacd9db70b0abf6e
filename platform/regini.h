// The registry class of the installer: string and number values in subkeys
// ("sections") of one open key, in the manner of an INI file kept in the
// registry.
//
// Every failure is silent: a read that cannot be done gives its default, a
// write that cannot be done leaves the registry as it was. Keys are held only
// while the object lives; the destructor closes every key it holds.
#pragma once

#include <optional>
#include <string>

#include "platform/win.h"

class TRegIniFile {
 public:
  // Opens `keyPath` under HKEY_CURRENT_USER, creating it when missing.
  explicit TRegIniFile(const std::string& keyPath);
  ~TRegIniFile();
  TRegIniFile(const TRegIniFile&) = delete;
  TRegIniFile& operator=(const TRegIniFile&) = delete;

  // From now on keys are opened in the registry's native view, the one
  // Windows itself reads: a 32-bit program on 64-bit Windows otherwise sees
  // HKEY_LOCAL_MACHINE\Software through Software\Wow6432Node. Changes
  // nothing elsewhere (RunsUnderWow64), where older systems would refuse the
  // view flag. Keys already open stay in the view they were opened in.
  void UseNativeView();

  // Closes the open key and selects `root` (HKEY_CURRENT_USER or
  // HKEY_LOCAL_MACHINE); until OpenKey succeeds, sections are looked up
  // directly under the root.
  void SetRootKey(HKEY root);
  HKEY RootKey() const { return root_; }

  // Makes `path` the open key, closing the one open before. The path is
  // relative to the open key, or to the root when none is open or when it
  // begins with "\". With `create` a missing key is created (full access is
  // needed); without, an existing key is opened with full access when the
  // system grants it and with read access otherwise. False when the key
  // cannot be had; the open key is then unchanged.
  bool OpenKey(const std::string& path, bool create);
  // Closes the open key (sections then lie directly under the root).
  void CloseKey();

  // The string value `name` of the subkey `section` of the open key, which is
  // not created. `def` when the subkey or the value is missing or the value
  // is not a string; an empty value gives "". The text ends at its first
  // zero byte.
  std::string ReadString(const std::string& section, const std::string& name, const std::string& def);
  // Stores `value` as the REG_SZ value `name` of the subkey `section` of the
  // open key, creating the subkey when missing.
  void WriteString(const std::string& section, const std::string& name, const std::string& value);
  // Stores `value` as the REG_DWORD value `name` of the subkey `section` of
  // the open key, creating the subkey when missing.
  void WriteInteger(const std::string& section, const std::string& name, DWORD value);
  // Deletes the value `name` of the subkey `section` of the open key; a
  // missing subkey is not created. True when the value is gone afterwards
  // (also when it was never there, or the subkey is missing).
  bool DeleteValue(const std::string& section, const std::string& name);

 private:
  HKEY Base() const { return key_ != nullptr ? key_ : root_; }

  HKEY root_ = HKEY_CURRENT_USER;
  HKEY key_ = nullptr;   // the open key, or nullptr
  REGSAM view_ = 0;      // added to the access of every key opened
  std::string path_;     // its path below the root
};

// A plain read that opens no key for writing and creates none: the string
// value `name` of the key `keyPath` under `root`, in the program's own view;
// nothing when the key or the value is missing or the value is not a string.
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& keyPath, const std::string& name);
