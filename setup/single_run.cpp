/*
 * Claims the run by creating a named mutex, first in the global namespace and then under the plain
 * name, and builds that name and the second run's box text from SetupConfig.ProductName.
 */
#include "setup/single_run.h"

#include "setup/config.h"

std::string SetupMutexName() { return "Brevanto " + SetupConfig.ProductName + " Setup"; }

SingleRun ClaimSingleRun() {
  SingleRun run;
  const std::string name = SetupMutexName();
  for (const std::string& tried : {"Global\\" + name, name}) {
    SetLastError(ERROR_SUCCESS);
    run.mutex.reset(CreateMutexA(nullptr, FALSE, tried.c_str()));
    const DWORD error = GetLastError();
    if (run.mutex) {
      // CreateMutexA also succeeds when the mutex exists, so only the saved error code tells a
      // second run.
      run.otherRunning = error == ERROR_ALREADY_EXISTS;
      return run;
    }
    if (error == ERROR_ACCESS_DENIED) {
      run.otherRunning = true;
      return run;
    }
  }
  return run;
}

std::string AlreadyRunningText() {
  return "An installation of " + SetupConfig.ProductName +
         " is already running.\r\nPlease finish it before you start the Setup program again.";
}
