#include "setup/single_run.h"

#include <vector>

#include "setup/config.h"
#include "qm_product.h"

namespace {

// The forms a mutex name is asked for in, in order.
std::vector<std::string> NameForms(const std::string& name) { return {"Global\\" + name, name}; }

// Creates or opens the mutex `name` into run.mutex; otherRunning when another
// run had it.
void Claim(const std::string& name, SingleRun& run) {
  for (const std::string& tried : NameForms(name)) {
    SetLastError(ERROR_SUCCESS);
    run.mutex.reset(CreateMutexA(nullptr, FALSE, tried.c_str()));
    const DWORD error = GetLastError();
    if (run.mutex) {
      run.otherRunning = error == ERROR_ALREADY_EXISTS;
      return;
    }
    if (error == ERROR_ACCESS_DENIED) {
      run.otherRunning = true;
      return;
    }
  }
}

// True when a run holds the mutex `name` (in either form). Only opened,
// never created, so that the other program's own claim finds it only when
// that program runs.
bool Held(const std::string& name) {
  for (const std::string& tried : NameForms(name)) {
    const ScopedHandle mutex(OpenMutexA(SYNCHRONIZE, FALSE, tried.c_str()));
    if (mutex || GetLastError() == ERROR_ACCESS_DENIED) return true;
  }
  return false;
}

SingleRun ClaimBeside(const std::string& own, const std::string& sameText, const std::string& other,
                      const std::string& otherText) {
  SingleRun run;
  Claim(own, run);
  if (run.otherRunning) {
    run.refusal = sameText;
  } else if (Held(other)) {
    run.otherRunning = true;
    run.refusal = otherText;
  }
  return run;
}

}  // namespace

std::string SetupMutexName() { return QM_MakerFolder " " + SetupConfig.ProductName + " Setup"; }

std::string RemovalMutexName() { return QM_MakerFolder " " + SetupConfig.ProductName + " Uninstall"; }

SingleRun ClaimSingleRun() {
  return ClaimBeside(SetupMutexName(), AlreadyRunningText(), RemovalMutexName(), RemovalRunningText());
}

SingleRun ClaimSingleRemoval() {
  return ClaimBeside(RemovalMutexName(), RemovalAlreadyRunningText(), SetupMutexName(), InstallationRunningText());
}

std::string AlreadyRunningText() {
  return "An installation of " + SetupConfig.ProductName +
         " is already running.\r\nPlease finish it before you start the Setup program again.";
}

std::string RemovalRunningText() {
  return "A removal of " + SetupConfig.ProductName +
         " is running.\r\nPlease let it finish before you start the Setup program again.";
}

std::string InstallationRunningText() {
  return "An installation of " + SetupConfig.ProductName +
         " is running.\r\nPlease finish it, then start the removal again. Nothing has been changed.";
}

std::string RemovalAlreadyRunningText() {
  return "A removal of " + SetupConfig.ProductName +
         " is already running.\r\nPlease let it finish. Nothing has been changed.";
}
