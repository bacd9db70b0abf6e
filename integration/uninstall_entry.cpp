#include "integration/uninstall_entry.h"

#include "integration/completion_steps.h"
#include "integration/path_forms.h"
#include "platform/regini.h"
#include "setup/config.h"
#include "setup/paths.h"

std::string UninstallEntryKey() { return JoinPath(UninstallKey, SetupConfig.ProductName); }

bool UninstallEntryNames(const std::string& path) {
  const auto command = ReadRegistryString(HKEY_LOCAL_MACHINE, UninstallEntryKey(), "UnInstallString");
  return command && CommandNames(*command, path);
}
