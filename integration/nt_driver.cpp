/*
 * Copies the driver into the system's driver folder; CopyFileA's last argument, TRUE, makes it
 * fail when the target exists.
 */
#include "integration/completion_steps.h"
#include "platform/rtl.h"
#include "setup/paths.h"
#include "setup/state.h"

void CopyNtDriver() {
  const std::string source = JoinPath(DestinationDir, DriverName);
  const std::string shortSource = ShortForm(source);
  const std::string target = JoinPath(JoinPath(WindowsDir, DriverFolder), DriverName);
  CopyFileA(shortSource.c_str(), target.c_str(), TRUE);
}
