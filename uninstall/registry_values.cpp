/*
 * Both removals open the key with RegOpenKeyExA, which creates nothing. A value that was already
 * missing counts as success, a key that was already missing does not.
 */
#include "uninstall/registry_values.h"

#include <vector>

#include "platform/scoped.h"

bool DeleteRegistryValue(HKEY root, const std::string& keyPath, const std::string& name) {
  ScopedKey key;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) {
    // The open also fails when write access is refused; a value that can still be read then gives
    // false.
    return !ReadRegistryString(root, keyPath, name);
  }
  const LONG result = RegDeleteValueA(key.get(), name.c_str());
  return result == ERROR_SUCCESS || result == static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

bool DeleteRegistryKeyIfEmpty(HKEY root, const std::string& keyPath) {
  DWORD subKeys = 1, values = 1;
  {
    // This block ends the handle's scope before the key is deleted by name.
    ScopedKey key;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
      return false;
    }
  }
  // The 95 family deletes a key with its subkeys: only an empty key goes.
  if (subKeys != 0 || values != 0) return false;
  return RegDeleteKeyA(root, keyPath.c_str()) == ERROR_SUCCESS;
}
