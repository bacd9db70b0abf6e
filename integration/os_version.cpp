/*
 * Holds the shared Windows version record and fills it on request.
 */
#include "integration/completion_steps.h"
#include "platform/os_version.h"

OSVERSIONINFOA OsVersion{};

bool QueryOsVersion() { return FillOsVersion(OsVersion); }
