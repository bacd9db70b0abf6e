#include "integration/completion_steps.h"

OSVERSIONINFOA OsVersion{};

bool QueryOsVersion() {
  OsVersion.dwOSVersionInfoSize = sizeof OsVersion;
  GetVersionExA(&OsVersion);
  return OsVersion.dwPlatformId == VER_PLATFORM_WIN32_NT;
}
