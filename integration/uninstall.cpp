#include "integration/completion_steps.h"
#include "integration/path_forms.h"
#include "package/catalog.h"
#include "platform/regini.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/state.h"

std::string UninstallerPath() { return JoinPath(DestinationDir, UninstallerName); }

DWORD EstimatedSizeKb() {
  if (TotalUnpackedSize <= 0) return 0;
  return static_cast<DWORD>((static_cast<int64_t>(TotalUnpackedSize) + 1023) / 1024);
}

// Values the system refuses (no rights under HKEY_LOCAL_MACHINE) stay missing.
void RegisterUninstall() {
  TRegIniFile registry(UninstallKey);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.OpenKey(UninstallKey, true);
  const std::string& product = SetupConfig.ProductName;
  registry.WriteString(product, "DisplayName", product);
  registry.WriteString(product, "UnInstallString", CommandLineNaming(UninstallerPath()));
  registry.WriteString(product, "DisplayIcon", UninstallerPath());
  registry.WriteString(product, "DisplayVersion", SetupConfig.Version);
  registry.WriteString(product, "Publisher", SetupConfig.Publisher);
  registry.WriteString(product, "InstallLocation", DestinationDir);
  registry.WriteInteger(product, "EstimatedSize", EstimatedSizeKb());
  registry.WriteInteger(product, "NoModify", 1);
  registry.WriteInteger(product, "NoRepair", 1);
}
