/*
 * Has the system fill a version record and tells the family from it.
 */
#include "platform/os_version.h"

bool FillOsVersion(OSVERSIONINFOA& version) {
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return IsNtFamily(version);
}

bool IsNtFamily() {
  OSVERSIONINFOA version{};
  return FillOsVersion(version);
}
