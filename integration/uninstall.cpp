/*
 * Registers the product for removal by writing its display name and uninstall command under a
 * section named after the product.
 */
#include "integration/completion_steps.h"
#include "integration/path_forms.h"
#include "platform/regini.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/state.h"

// Values the system refuses (no rights under HKEY_LOCAL_MACHINE) stay missing.
void RegisterUninstall() {
  TRegIniFile registry(UninstallKey);
  // Must precede OpenKey, which resolves the key's path against the root set here.
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.OpenKey(UninstallKey, true);
  const std::string& product = SetupConfig.ProductName;
  registry.WriteString(product, "DisplayName", product);
  registry.WriteString(product, "UnInstallString", CommandLineNaming(JoinPath(DestinationDir, UninstallerName)));
}
