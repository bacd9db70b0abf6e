/*
 * Each value operation opens its section as a subkey of Base(), the open key or else the root,
 * through a ScopedKey that ends with the call, so key_ is the one handle kept between calls.
 * SetRootKey, OpenKey and CloseKey decide what Base() is, and view_ goes into every open the class
 * makes. ReadRegistryString stands apart from that state: it takes its root as an argument and
 * opens without view_.
 */
#include "platform/regini.h"

#include <vector>

#include "platform/scoped.h"
#include "platform/wow64.h"

TRegIniFile::TRegIniFile(const std::string& keyPath) { OpenKey(keyPath, true); }

TRegIniFile::~TRegIniFile() { CloseKey(); }

void TRegIniFile::UseNativeView() {
  if (RunsUnderWow64()) view_ = KEY_WOW64_64KEY;
}

void TRegIniFile::SetRootKey(HKEY root) {
  // The open key belongs to the old root, so it must not outlive the change. view_ is kept.
  CloseKey();
  root_ = root;
}

void TRegIniFile::CloseKey() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
  path_.clear();
}

bool TRegIniFile::OpenKey(const std::string& path, bool create) {
  const bool absolute = !path.empty() && path[0] == '\\';
  const std::string relative = absolute ? path.substr(1) : path;
  const HKEY base = absolute ? root_ : Base();
  HKEY opened = nullptr;
  if (create) {
    DWORD disposition = 0;
    if (RegCreateKeyExA(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view_, nullptr,
                        &opened, &disposition) != ERROR_SUCCESS) {
      // key_ and path_ are still untouched here, which is what keeps the old key open after a
      // failure.
      return false;
    }
  } else if (RegOpenKeyExA(base, relative.c_str(), 0, KEY_ALL_ACCESS | view_, &opened) != ERROR_SUCCESS &&
             RegOpenKeyExA(base, relative.c_str(), 0, KEY_READ | view_, &opened) != ERROR_SUCCESS) {
    return false;
  }
  // Both this path and the open above depend on the old key, so CloseKey waits until after them.
  // With "Software\A" open, "B" gives "Software\A\B", while "\B" gives "B".
  const std::string newPath = absolute || key_ == nullptr ? relative : path_ + "\\" + relative;
  CloseKey();
  key_ = opened;
  path_ = newPath;
  return true;
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& name, const std::string& def) {
  ScopedKey key;
  if (RegOpenKeyExA(Base(), section.c_str(), 0, KEY_READ | view_, key.put()) != ERROR_SUCCESS) return def;
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return def;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return def;
  // Registry strings may be stored without a closing zero; the extra byte supplies one. A value
  // that grows between the two queries no longer fits, and the default is returned.
  std::vector<char> data(size + 1, '\0');
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) !=
      ERROR_SUCCESS) {
    return def;
  }
  return std::string(data.data());  // up to the first zero byte
}

void TRegIniFile::WriteString(const std::string& section, const std::string& name, const std::string& value) {
  ScopedKey key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(Base(), section.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | view_, nullptr,
                      key.put(), &disposition) != ERROR_SUCCESS) {
    return;
  }
  // The size counts the closing zero, as REG_SZ data should: "abc" is stored as 4 bytes.
  RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& name, DWORD value) {
  ScopedKey key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(Base(), section.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | view_, nullptr,
                      key.put(), &disposition) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool TRegIniFile::DeleteValue(const std::string& section, const std::string& name) {
  ScopedKey key;
  const LONG opened = RegOpenKeyExA(Base(), section.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view_, key.put());
  if (opened == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return true;
  // Any other failure, such as refused access, leaves it unknown whether the value exists, so the
  // answer is false.
  if (opened != ERROR_SUCCESS) return false;
  const LONG result = RegDeleteValueA(key.get(), name.c_str());
  return result == ERROR_SUCCESS || result == static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& keyPath, const std::string& name) {
  ScopedKey key;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::vector<char> data(size + 1, '\0');
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // An empty value gives "", which a caller can tell from the nullopt of a missing one.
  return std::string(data.data());
}
