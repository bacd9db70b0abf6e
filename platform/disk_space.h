// The free space of a drive, as the installer checks it before it copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DiskSpace {
  uint64_t freeBytes = 0;     // what this user may still write there
  uint32_t clusterBytes = 1;  // the unit in which files take space
};

// The free space and the cluster size of the drive that holds the existing
// directory `directory`, whose root is `root` ("C:\" or "\\server\share\").
// The free space comes from GetDiskFreeSpaceExA where the system has it
// (looked up in kernel32 at run time: the first systems of the 95 family
// lack it), which reads drives of more than 2 GB right; else from
// GetDiskFreeSpaceA on the root, which reports at most 2 GB for a larger
// drive. The cluster size comes from GetDiskFreeSpaceA (1 when it fails).
// Nothing when neither call tells the free space.
std::optional<DiskSpace> QueryDiskSpace(const std::string& directory, const std::string& root);
