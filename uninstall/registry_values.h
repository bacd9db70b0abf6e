// Plain registry removals for the uninstaller, which must not make
// keys as the installer's registry class does when it opens one.
#pragma once

#include <optional>
#include <string>

#include "platform/regini.h"  // ReadRegistryString
#include "platform/win.h"

// Deletes the value `name` of the key `keyPath` under `root`. True when it
// is gone afterwards (also when it was never there).
bool DeleteRegistryValue(HKEY root, const std::string& keyPath, const std::string& name);

// Deletes the key `keyPath` under `root` when it has neither values nor
// subkeys. True when it was deleted.
bool DeleteRegistryKeyIfEmpty(HKEY root, const std::string& keyPath);
