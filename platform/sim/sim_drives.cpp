// Simulated drives: the configured drive letters, their types, their free
// space, and the error mode that keeps the system's "drive not ready" boxes
// away.
#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/sim/sim.h"
#include "platform/sim/sim_kernel.h"

namespace fs = std::filesystem;

namespace {

// One instance serves all calls, reached through Drives(). SetFreeSpace stores its keys in upper
// case, and a drive without an entry counts as having sim::PlentyOfSpace.
struct DriveState {
  UINT errorMode = 0;
  std::map<char, uint64_t> capacity;  // drives given a size by SetFreeSpace
};

DriveState& Drives() {
  static DriveState state;
  return state;
}

}  // namespace

namespace sim::detail {

void ResetDrives() { Drives() = DriveState{}; }

// The bytes the files on a drive take now.
static uint64_t UsedBytes(char drive) {
  // Sums the sizes of regular files only, so directories cost nothing. A drive folder that cannot
  // be opened sets ec at once, the loop never runs and the result is 0.
  uint64_t used = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(DriveFolder(drive), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) used += it->file_size(ec);
  }
  return used;
}

static uint64_t Capacity(char drive) {
  const auto& capacity = Drives().capacity;
  const auto it = capacity.find(drive);
  return it == capacity.end() ? sim::PlentyOfSpace : it->second;
}

// Measured anew on each call, so deleting files gives room back. With 300 bytes used,
// SetFreeSpace(d, 1000) stores 1300; once 700 are used, 600 are free. Usage above the capacity
// gives 0 instead of wrapping around.
uint64_t FreeBytes(char drive) {
  if (!Drives().capacity.count(drive)) return sim::PlentyOfSpace;
  const uint64_t used = UsedBytes(drive);
  const uint64_t capacity = Capacity(drive);
  return capacity > used ? capacity - used : 0;
}

// Only growth of the file costs room; overwriting is free. With size 100, end 150, want 80 and 20
// bytes free, growth is 50, cut is 30 and 50 bytes may be written. When everything fits, error is
// left alone, so one set earlier by AllowedWrite survives.
uint64_t RoomOnDrive(const std::string& key, uint64_t size, uint64_t end, uint64_t want, DWORD& error) {
  if (key.empty() || !Drives().capacity.count(key[0]) || end <= size) return want;
  const uint64_t growth = end - size;
  const uint64_t room = FreeBytes(key[0]);
  if (growth <= room) return want;
  error = ERROR_DISK_FULL;
  const uint64_t cut = growth - room;
  // A write that starts far past the end of the file can have to cut more than it wants to write;
  // then nothing is written.
  return want > cut ? want - cut : 0;
}

}  // namespace sim::detail

using namespace sim::detail;

UINT SetErrorMode(UINT mode) {
  const UINT old = Drives().errorMode;
  Drives().errorMode = mode;
  return old;
}

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  for (char d : sim::detail::TheWorld().config.drives) {
    const char u = UpperChar(d);
    // Bit 0 stands for A, so C alone gives 4. Anything but a letter is skipped, as it would shift
    // by a wrong amount.
    if (u >= 'A' && u <= 'Z') mask |= 1u << (u - 'A');
  }
  return mask;
}

UINT GetDriveTypeA(LPCSTR root) {
  char drive = CurrentDirectory().drive;
  if (root != nullptr && root[0] != '\0') {
    // Only the first two characters are checked, so "C:" and "C:\" give the same answer.
    if (!IsDriveLetter(root[0]) || root[1] != ':') return DRIVE_NO_ROOT_DIR;
    drive = UpperChar(root[0]);
  }
  if (!DriveAvailable(drive)) return DRIVE_NO_ROOT_DIR;
  return drive == 'A' || drive == 'B' ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

// The drive of a free-space call's path, which must name an existing
// directory; 0, with the call's last error set, otherwise.
static char DriveOfDirectory(LPCSTR path) {
  // A null path takes the current drive without looking for a directory.
  if (path == nullptr) return CurrentDirectory().drive;
  const ResolvedPath resolved = Resolve(path);
  if (resolved.error != ERROR_SUCCESS) {
    SetLastError(resolved.error);
    return 0;
  }
  if (!IsDir(resolved.host)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return resolved.key[0];
}

constexpr DWORD kSimBytesPerSector = 512;
constexpr DWORD kSimSectorsPerCluster = 8;
constexpr uint64_t kSimClusterBytes = kSimBytesPerSector * kSimSectorsPerCluster;
// What the 95 family reports at most for a larger drive: 2 GB less a cluster.
constexpr uint64_t kOldCallLimit = (uint64_t{1} << 31) - kSimClusterBytes;

BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
  const char drive = DriveOfDirectory(root);
  if (drive == 0) return FALSE;
  if (sectorsPerCluster) *sectorsPerCluster = kSimSectorsPerCluster;
  if (bytesPerSector) *bytesPerSector = kSimBytesPerSector;
  // The division drops a partly free cluster: 10000 free bytes are 2 clusters. The limit caps the
  // answer at 524287 clusters.
  if (freeClusters) *freeClusters = static_cast<DWORD>(std::min(FreeBytes(drive), kOldCallLimit) / kSimClusterBytes);
  if (totalClusters) *totalClusters = static_cast<DWORD>(std::min(Capacity(drive), kOldCallLimit) / kSimClusterBytes);
  return TRUE;
}

BOOL WINAPI sim::detail::GetDiskFreeSpaceExSim(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                               PULARGE_INTEGER totalFree) {
  const char drive = DriveOfDirectory(directory);
  if (drive == 0) return FALSE;
  const uint64_t free = FreeBytes(drive);
  if (freeToCaller) freeToCaller->QuadPart = free;
  if (totalFree) totalFree->QuadPart = free;
  if (total) total->QuadPart = Capacity(drive);
  return TRUE;
}

void sim::SetFreeSpace(char drive, uint64_t bytes) {
  const char d = UpperChar(drive);
  // The room asked for is added to what the drive holds now, so files already there do not eat
  // into it.
  Drives().capacity[d] = UsedBytes(d) + bytes;
}
