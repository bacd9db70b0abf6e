/*
 * Asks two system calls about one drive. The older one, given the root, supplies the cluster size
 * and a fallback figure for the free space; the newer one, given the directory, supplies the
 * preferred figure.
 */
#include "platform/disk_space.h"

#include "platform/kernel_proc.h"
#include "platform/win.h"

namespace {

using GetDiskFreeSpaceExProc = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

}  // namespace

std::optional<DiskSpace> QueryDiskSpace(const std::string& directory, const std::string& root) {
  DiskSpace space;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  const bool old = GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                     &totalClusters) != FALSE;
  if (old && sectorsPerCluster > 0 && bytesPerSector > 0) space.clusterBytes = sectorsPerCluster * bytesPerSector;
  if (const auto ex = KernelProc<GetDiskFreeSpaceExProc>("GetDiskFreeSpaceExA")) {
    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    if (ex(directory.c_str(), &freeToCaller, &total, &totalFree)) {
      space.freeBytes = freeToCaller.QuadPart;
      return space;
    }
  }
  if (!old) return std::nullopt;
  // The cast comes first so that the whole product is 64-bit: 131,072 clusters of 64 sectors of
  // 512 bytes make 4,294,967,296, which 32 bits would wrap to 0.
  space.freeBytes = static_cast<uint64_t>(freeClusters) * sectorsPerCluster * bytesPerSector;
  return space;
}
