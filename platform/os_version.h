// The system's family, told by the version record GetVersionExA fills.
#pragma once

#include "platform/win.h"

// True when `version` is of the NT family (platform id 2,
// VER_PLATFORM_WIN32_NT). Every other id counts as the 95 family, 0 included
// (a record never filled, or one whose query failed).
inline bool IsNtFamily(const OSVERSIONINFOA& version) { return version.dwPlatformId == VER_PLATFORM_WIN32_NT; }

// Fills `version` through GetVersionExA, its size field set to 148 first;
// the call's own result is ignored. Returns IsNtFamily(version).
bool FillOsVersion(OSVERSIONINFOA& version);

// Whether the system is of the NT family, asked afresh (FillOsVersion into a
// record of its own).
bool IsNtFamily();
