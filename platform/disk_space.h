// The free space of a drive, as the installer checks it before it copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DiskSpace {
  uint64_t freeBytes = 0;     // what this user may still write there
  uint32_t clusterBytes = 1;  // the unit in which files take space
};

// What a file of `bytes` bytes takes on a drive of `space`: whole clusters.
constexpr uint64_t InWholeClusters(uint64_t bytes, const DiskSpace& space) {
  const uint64_t cluster = space.clusterBytes != 0 ? space.clusterBytes : 1;
  return (bytes + cluster - 1) / cluster * cluster;
}
static_assert(InWholeClusters(0, DiskSpace{0, 512}) == 0 && InWholeClusters(1, DiskSpace{0, 512}) == 512 &&
              InWholeClusters(513, DiskSpace{0, 512}) == 1024 && InWholeClusters(7, DiskSpace{0, 0}) == 7);

// The free space and the cluster size of the drive that holds the existing
// directory `directory`, whose root is `root` ("C:\" or "\\server\share\").
// The free space comes from GetDiskFreeSpaceExA where the system has it
// (looked up in kernel32 at run time: the first systems of the 95 family
// lack it), which reads drives of more than 2 GB right; else from
// GetDiskFreeSpaceA on the root, which reports at most 2 GB for a larger
// drive. The cluster size comes from GetDiskFreeSpaceA (1 when it fails).
// Nothing when neither call tells the free space.
std::optional<DiskSpace> QueryDiskSpace(const std::string& directory, const std::string& root);
