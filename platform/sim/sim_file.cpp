// Simulated files: real files under the sandbox folder, reached through the
// Win32 file calls with Windows' share modes and error codes, plus the faults
// a test can inject. The paths are sim_paths.cpp's, the handles
// sim_handles.cpp's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/sim/sim_kernel.h"

namespace fs = std::filesystem;
using namespace sim::detail;

namespace {

// Error codes used only here.
constexpr DWORD kErrorWriteFault = 29;
constexpr DWORD kErrorReadFault = 30;
constexpr DWORD kErrorNegativeSeek = 131;

// An open file handle.
struct SimFile : SimObject {
  // Stays -1 once the descriptor has been closed by a reset. FileForCall refuses such a handle,
  // and the destructor then has nothing left to close.
  int fd = -1;
  std::string key;  // canonical path; "" once the world was reset under it
  // The rights exactly as the caller asked for them. The write that emptying a file implies is
  // weighed in CreateFileA but not stored here, so a CREATE_ALWAYS handle opened with GENERIC_READ
  // alone still cannot be written through.
  DWORD access = 0;
  DWORD share = 0;
  // Each handle keeps its own position. Data moves through pread and pwrite, which leave the host
  // descriptor's offset alone, so this is the one position that counts.
  uint64_t pos = 0;
  ~SimFile() override;
};

// A fault that lets `limit` bytes through and then fails.
struct ByteLimit {
  // What is left is worked out as limit - min(limit, count). The min keeps the unsigned
  // subtraction from wrapping should count ever pass limit.
  uint64_t limit = 0;
  uint64_t count = 0;
};

// The sets and maps are keyed by the canonical key of a resolved path, not by the text a caller
// passes, so a lookup must use ResolvedPath::key or KeyOf.
struct FileState {
  std::set<std::string> inUse;
  std::set<std::string> uncreatable;
  std::set<std::string> denied;  // files this user may read but not change
  std::map<std::string, ByteLimit> readLimits, writeLimits;
  // Kept apart from the limit so that a disk with zero bytes left differs from a disk without any
  // limit.
  bool diskLimited = false;
  ByteLimit disk;
  std::vector<sim::PendingMove> pendingMoves;  // as last read from the registry
  // Pointers this list does not own: a SimFile takes itself out when it is destroyed. The sharing
  // checks walk the list, so an entry that outlived its file would be read after its end.
  std::vector<SimFile*> open;
  std::function<bool(const std::string&, uint64_t)> killWhen;
  // Counts calls that reached an open handle with the needed right, and the bytes they asked for
  // rather than the bytes that were moved.
  sim::FileCallCount reads, writes;
};

// Never destroyed, like the handle table: a file closed at exit still finds it.
FileState& Files() {
  static auto* state = new FileState;
  return *state;
}

// The NT family keeps its delayed moves where the system does: the value
// PendingFileRenameOperations of the Session Manager's key, pairs of texts
// "\??\source" and "\??\target" ("!" before the target when it may be
// replaced, an empty target for a deletion), as RegQueryValueExA hands a
// REG_MULTI_SZ to a program.
const char SessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char PendingValue[] = "PendingFileRenameOperations";
const char NtPrefix[] = "\\??\\";

std::string WithoutNtPrefix(const std::string& path) {
  return path.rfind(NtPrefix, 0) == 0 ? path.substr(sizeof NtPrefix - 1) : path;
}

std::vector<sim::PendingMove> ReadPendingMoves() {
  std::vector<sim::PendingMove> moves;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SessionManagerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return moves;
  DWORD type = 0, size = 0;
  std::string data;
  // The first query passes no buffer and only learns the type and size; the second fills the text
  // once it has been sized to match.
  if (RegQueryValueExA(key, PendingValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
    data.resize(size);
    RegQueryValueExA(key, PendingValue, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
  }
  RegCloseKey(key);
  std::vector<std::string> texts;
  for (size_t at = 0; at < data.size();) {
    const size_t end = data.find('\0', at);
    const std::string text = data.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (text.empty() && texts.size() % 2 == 0) break;  // the closing empty text
    texts.push_back(text);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // A last source without a partner is dropped, because i + 1 must still lie inside the list.
  for (size_t i = 0; i + 1 < texts.size(); i += 2) {
    // The "!" stands before the prefix, so it has to come off first; WithoutNtPrefix would
    // otherwise not find the prefix at the start of the text.
    const bool replace = !texts[i + 1].empty() && texts[i + 1][0] == '!';
    const std::string target = WithoutNtPrefix(replace ? texts[i + 1].substr(1) : texts[i + 1]);
    moves.push_back({WithoutNtPrefix(texts[i]), target,
                     MOVEFILE_DELAY_UNTIL_REBOOT | (replace ? MOVEFILE_REPLACE_EXISTING : 0u)});
  }
  return moves;
}

// False when the key cannot be written (no rights under HKEY_LOCAL_MACHINE).
bool WritePendingMoves(const std::vector<sim::PendingMove>& moves) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SessionManagerKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LONG result = ERROR_SUCCESS;
  // An empty list removes the value instead of storing an empty one. The result of the deletion is
  // not looked at, so a value that was not there counts as success.
  if (moves.empty()) {
    RegDeleteValueA(key, PendingValue);
  } else {
    std::string data;
    for (const sim::PendingMove& move : moves) {
      // The zero is added as a character, since the text is built in a std::string that may hold
      // zeros inside. Its size(), not a search for a terminator, gives the length that is stored.
      data += NtPrefix + move.source + '\0';
      if (!move.target.empty()) {
        data += std::string((move.flags & MOVEFILE_REPLACE_EXISTING) ? "!" : "") + NtPrefix + move.target;
      }
      // Ends the target. For a deletion nothing was added before it, so this zero alone forms the
      // empty target that ReadPendingMoves recognises by its odd place.
      data += '\0';
    }
    data += '\0';
    result = RegSetValueExA(key, PendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size()));
  }
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// Runs when the handle's object is destroyed. After CloseOpenFiles the descriptor is -1 and the
// list is empty, so both steps then do nothing.
SimFile::~SimFile() {
  if (fd >= 0) close(fd);
  auto& open = Files().open;
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void Fail(DWORD error) { SetLastError(error); }

// A BOOL call's failure, with `error` as its last error.
BOOL Refused(DWORD error) {
  Fail(error);
  return FALSE;
}

// Runs the file call `call` (a BOOL result) as one change of the world,
// counted for sim::KillAfterChanges when it succeeds.
template <typename Call>
BOOL CountedChange(const Call& call) {
  sim::detail::ChangeCount change;
  const BOOL result = call();
  if (result) change.Done();
  return result;
}

// Windows' rule for two opens of one file: each must allow what the other does.
bool SharesWith(DWORD access, DWORD share, const SimFile& other) {
  // The first two tests hold the new open against what the other allows, the last two the reverse.
  // With a writer open that shares reading, a reader sharing only FILE_SHARE_READ passes the first
  // test but fails the last; it must offer FILE_SHARE_WRITE as well.
  if ((access & GENERIC_READ) && !(other.share & FILE_SHARE_READ)) return false;
  if ((access & GENERIC_WRITE) && !(other.share & FILE_SHARE_WRITE)) return false;
  if ((other.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return false;
  if ((other.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return false;
  return true;
}

// Compares with every open handle on the key, the caller's own earlier ones included. One that
// does not fit is enough for a conflict.
bool ShareConflict(const std::string& key, DWORD access, DWORD share) {
  for (const SimFile* f : Files().open) {
    if (f->key == key && !SharesWith(access, share, *f)) return true;
  }
  return false;
}

// Deleting and renaming work on a path and open no handle, so they ask this instead of SharesWith.
// A single handle without FILE_SHARE_DELETE blocks them.
bool OpenWithoutDeleteSharing(const std::string& key) {
  for (const SimFile* f : Files().open) {
    if (f->key == key && !(f->share & FILE_SHARE_DELETE)) return true;
  }
  return false;
}

bool InUse(const std::string& key) { return Files().inUse.count(key) != 0; }

bool Denied(const std::string& key) { return Files().denied.count(key) != 0; }

// The read-only attribute lives in the host file's owner write bit, so that
// it travels with the file through renames as Windows' attribute does.
bool ReadOnlyHost(const fs::path& host) {
  // A missing file or a folder gives false, so callers may ask before they know what the path
  // names.
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

void SetReadOnlyHost(const fs::path& host, bool readOnly) {
  std::error_code ec;
  // Removing takes all three write bits away, since ReadOnlyHost looks at the owner's but none
  // should remain. Adding sets all three, and the next step takes the group's and others' back:
  // 0644 becomes 0444, then 0666, then 0644.
  fs::permissions(host, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, ec);
  if (!readOnly) fs::permissions(host, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove, ec);
}

// Windows refuses to change, replace or delete a read-only file, and a file
// whose rights this user lacks, with ERROR_ACCESS_DENIED.
bool Unchangeable(const ResolvedPath& path) { return Denied(path.key) || ReadOnlyHost(path.host); }

// Why the existing file `path` cannot be deleted, or replaced by a rename,
// now: ERROR_SHARING_VIOLATION while it is in use or open without delete
// sharing, ERROR_ACCESS_DENIED while it is unchangeable; ERROR_SUCCESS when
// it can.
DWORD RemovalRefusal(const ResolvedPath& path) {
  // Sharing is tested before rights, so a read-only file that is also in use reports
  // ERROR_SHARING_VIOLATION.
  if (InUse(path.key) || OpenWithoutDeleteSharing(path.key)) return ERROR_SHARING_VIOLATION;
  if (Unchangeable(path)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// The error of a path that is not there: the file's, or its folder's when
// that is missing too.
DWORD NotFound(const ResolvedPath& path) { return path.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

// The first resolution error of a call's two paths; ERROR_SUCCESS when both resolved.
DWORD FirstError(const ResolvedPath& from, const ResolvedPath& to) {
  return from.error != ERROR_SUCCESS ? from.error : to.error;
}

// How many of `want` bytes the write faults let through for the file `key`,
// and the error when that is fewer than `want`.
uint64_t AllowedWrite(const std::string& key, uint64_t want, DWORD& error) {
  // The tighter limit decides both the count and the error. With 20 bytes wanted, 10 left for the
  // file and 5 on the disk, allowed drops to 10 with kErrorWriteFault and then to 5 with
  // ERROR_DISK_FULL. Nothing is used up here; the caller must follow with ChargeWrite.
  uint64_t allowed = want;
  error = ERROR_SUCCESS;
  auto& state = Files();
  if (auto it = state.writeLimits.find(key); it != state.writeLimits.end()) {
    const uint64_t left = it->second.limit - std::min(it->second.limit, it->second.count);
    if (left < allowed) {
      allowed = left;
      error = kErrorWriteFault;
    }
  }
  if (state.diskLimited) {
    const uint64_t left = state.disk.limit - std::min(state.disk.limit, state.disk.count);
    if (left < allowed) {
      allowed = left;
      error = ERROR_DISK_FULL;
    }
  }
  return allowed;
}

// Adds to the file's count and the disk's, since one write draws on both. A file without a limit
// is not counted, so a limit set later starts from zero.
void ChargeWrite(const std::string& key, uint64_t bytes) {
  auto& state = Files();
  if (auto it = state.writeLimits.find(key); it != state.writeLimits.end()) it->second.count += bytes;
  if (state.diskLimited) state.disk.count += bytes;
}

uint64_t AllowedRead(const std::string& key, uint64_t want, DWORD& error) {
  error = ERROR_SUCCESS;
  auto& limits = Files().readLimits;
  auto it = limits.find(key);
  if (it == limits.end()) return want;
  const uint64_t left = it->second.limit - std::min(it->second.limit, it->second.count);
  // Using up the limit exactly is still a success. With a limit of 10 and 6 bytes read, a request
  // for 4 passes, while one for 8 is cut to 4 and carries kErrorReadFault.
  if (left >= want) return want;
  error = kErrorReadFault;
  return left;
}

// Takes the bytes that really arrived, so a read cut short by the end of the file does not use up
// more of the limit than it delivered.
void ChargeRead(const std::string& key, uint64_t bytes) {
  auto& limits = Files().readLimits;
  if (auto it = limits.find(key); it != limits.end()) it->second.count += bytes;
}

// pwrite may take fewer bytes than it is given, so the loop goes on from where it stopped. On
// false, part of the data may already be in the file.
bool WriteAllAt(int fd, const char* data, uint64_t size, uint64_t pos) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, static_cast<off_t>(pos));
    if (n <= 0) return false;
    data += n;
    size -= static_cast<uint64_t>(n);
    pos += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

// ---- internals shared with the INI, system and COM parts -------------------------

namespace sim::detail {

DWORD CheckReplaceable(const ResolvedPath& path) {
  if (InUse(path.key)) return ERROR_SHARING_VIOLATION;
  // Asks as a writer that shares nothing, so any handle open with read or write access stands in
  // the way, whatever it shares. RemovalRefusal looks at delete sharing instead, because there the
  // name goes and not just the contents.
  if (ShareConflict(path.key, GENERIC_WRITE, 0)) return ERROR_SHARING_VIOLATION;
  if (IsFile(path.host) && Unchangeable(path)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Goes through the Win32 calls so that share modes, injected faults, call counts and the kill test
// apply as they do to the program's own writes. On a failed write the file is left emptied or
// partly written.
DWORD WriteWholeFile(const std::string& winPath, const std::string& bytes) {
  HANDLE h = CreateFileA(winPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  // The leading :: picks the Win32 call; inside this namespace the plain name would find
  // sim::WriteFile first.
  const BOOL ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // Fetched before CloseHandle, which could set a last error of its own.
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(h);
  return error;
}

DWORD ReadWholeFile(const std::string& winPath, std::string& bytes) {
  // Sharing both reading and writing lets the file be read while a writer has it open, provided
  // that writer shares reading.
  HANDLE h = CreateFileA(winPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  // Cleared only after the open succeeded, so a file that cannot be opened leaves the caller's
  // text as it was. After a failed read it holds the blocks that came before the failing one.
  bytes.clear();
  char buffer[4096];
  DWORD got = 0;
  DWORD error = ERROR_SUCCESS;
  for (;;) {
    if (!::ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
      error = GetLastError();
      break;
    }
    // A successful read of zero bytes is how ReadFile reports the end of the file.
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  CloseHandle(h);
  return error;
}

void CloseOpenFiles() {
  // Handles still open stay closable but reach nothing.
  for (SimFile* f : Files().open) {
    if (f->fd >= 0) close(f->fd);
    f->fd = -1;
    f->key.clear();
  }
  // The SimFile objects are only forgotten here, not deleted; they still belong to their handles.
  // Dropping killWhen keeps a condition set earlier from firing on later writes.
  Files().open.clear();
  Files().killWhen = nullptr;
}

void ResetFiles() {
  auto& state = Files();
  // Must come before the state is replaced: a fresh FileState has an empty list, and the host
  // descriptors of files still open could then no longer be reached from here.
  CloseOpenFiles();
  state = FileState{};
  ResetDrives();
  const Config& config = TheWorld().config;
  std::error_code ec;
  for (char drive : config.drives) fs::create_directories(DriveFolder(UpperChar(drive)), ec);
  if (!config.windowsDir.empty()) {
    const ResolvedPath windows = Resolve(config.windowsDir);
    if (windows.error == ERROR_SUCCESS) fs::create_directories(windows.host, ec);
  }
}

}  // namespace sim::detail

// ---- the Win32 calls -----------------------------------------------------------

// The path argument of a file call resolved on the simulated disks; nullopt,
// with the call's last error set, when there is none or it cannot be.
static std::optional<ResolvedPath> ResolveArgument(LPCSTR path) {
  if (path == nullptr) {
    Fail(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  ResolvedPath p = Resolve(path);
  if (p.error != ERROR_SUCCESS) {
    Fail(p.error);
    return std::nullopt;
  }
  return p;
}

// The order of the checks decides which error a caller sees: path, folder, parent, disposition,
// rights, then sharing. Nothing on disk changes until all have passed, because the host open
// itself creates or empties the file.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD,
                   HANDLE) {
  const std::optional<ResolvedPath> resolved = ResolveArgument(path);
  if (!resolved) return INVALID_HANDLE_VALUE;
  const ResolvedPath& p = *resolved;
  if (p.isRoot || IsDir(p.host)) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (!p.parentExists) {
    Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const bool exists = IsFile(p.host);
  bool truncate = false;
  switch (disposition) {
    case CREATE_NEW:
      if (exists) {
        Fail(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      break;
    case CREATE_ALWAYS:
      truncate = exists;
      break;
    case OPEN_EXISTING:
      if (!exists) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      break;
    // Nothing to decide here: a missing file gets O_CREAT below, and an existing one is opened
    // with its contents kept.
    case OPEN_ALWAYS:
      break;
    case TRUNCATE_EXISTING:
      if (!(access & GENERIC_WRITE)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      if (!exists) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      truncate = true;
      break;
    default:
      Fail(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Opening for writing, emptying and creating all count as changes. A plain GENERIC_READ open of
  // an existing file does not, so it gets past both the read-only and the in-use test.
  const bool changes = (access & GENERIC_WRITE) || truncate || !exists;
  if (changes && exists && Unchangeable(p)) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Emptying a file writes it, whatever access the caller asked for.
  const DWORD effective = truncate ? (access | GENERIC_WRITE) : access;
  if ((changes && InUse(p.key)) || ShareConflict(p.key, effective, share)) {
    Fail(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // Opened for both directions whatever the caller asked; FileForCall enforces the caller's rights
  // on each later call.
  int flags = O_RDWR;
  if (!exists) flags |= O_CREAT;
  if (truncate) flags |= O_TRUNC;
  int fd = open(p.host.c_str(), flags, 0644);
  // A host file without write permission, such as one carrying the read-only attribute, refuses
  // O_RDWR. Reading must still work, so a caller that neither writes nor empties gets a second
  // try.
  if (fd < 0 && !(access & GENERIC_WRITE) && !truncate && exists) fd = open(p.host.c_str(), O_RDONLY);
  if (fd < 0) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto* file = new SimFile;
  file->fd = fd;
  file->key = p.key;
  file->access = access;
  file->share = share;
  Files().open.push_back(file);
  // The last error is meaningful on success too: CREATE_ALWAYS and OPEN_ALWAYS tell through it
  // whether the file was there before, and the other cases clear it.
  const bool reportsExisting = exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return sim::detail::AddHandle(file);
}

// The open file behind a handle, when it is one and was opened with every
// access right in `need`; nullptr, with the call's last error set, otherwise.
static SimFile* FileForCall(HANDLE handle, DWORD need) {
  auto* f = sim::detail::HandleAs<SimFile>(handle);
  if (f == nullptr || f->fd < 0) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Every bit in `need` must be present. A call that passes 0, such as GetFileSize, accepts a
  // handle with any access.
  if ((f->access & need) != need) {
    Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return f;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
  if (read) *read = 0;
  SimFile* const f = FileForCall(handle, GENERIC_READ);
  if (f == nullptr) return FALSE;
  // Counted before the faults are applied, so a read that fails or comes up short still adds its
  // full request.
  ++Files().reads.calls;
  Files().reads.bytes += toRead;
  DWORD error = ERROR_SUCCESS;
  // A fault shortens the read instead of refusing it. With 4 bytes left and 8 asked for, the loop
  // fetches 4 if the file has them, *read becomes 4, the position moves by 4, and the call then
  // returns FALSE.
  const uint64_t want = AllowedRead(f->key, toRead, error);
  uint64_t got = 0;
  while (got < want) {
    const ssize_t n = pread(f->fd, static_cast<char*>(buffer) + got, want - got, static_cast<off_t>(f->pos + got));
    if (n < 0) {
      error = kErrorReadFault;
      break;
    }
    if (n == 0) {
      error = ERROR_SUCCESS;  // the end of the file came before the fault
      break;
    }
    got += static_cast<uint64_t>(n);
  }
  f->pos += got;
  ChargeRead(f->key, got);
  if (read) *read = static_cast<DWORD>(got);
  if (error != ERROR_SUCCESS) return Refused(error);
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
  if (written) *written = 0;
  SimFile* const f = FileForCall(handle, GENERIC_WRITE);
  if (f == nullptr) return FALSE;
  ++Files().writes.calls;
  Files().writes.bytes += toWrite;
  sim::detail::ChangeCount change;
  DWORD error = ERROR_SUCCESS;
  uint64_t allowed = AllowedWrite(f->key, toWrite, error);
  struct stat st {};
  fstat(f->fd, &st);
  // RoomOnDrive gets the file's present size and the end this write would reach after the fault
  // limits have cut it. Its answer replaces `allowed`, and it may change `error` through the
  // reference.
  allowed = RoomOnDrive(f->key, static_cast<uint64_t>(st.st_size), f->pos + allowed, allowed, error);
  // A host failure returns before the position, the limits and the change count are touched, and
  // *written stays 0.
  if (allowed > 0 && !WriteAllAt(f->fd, static_cast<const char*>(buffer), allowed, f->pos)) {
    Fail(ERROR_DISK_FULL);
    return FALSE;
  }
  f->pos += allowed;
  ChargeWrite(f->key, allowed);
  if (written) *written = static_cast<DWORD>(allowed);
  // Asked once the bytes are in the file, so the condition sees the size this write produced. It
  // is cleared before the throw so that it fires once, and the throw leaves before change.Done().
  if (Files().killWhen) {
    struct stat after {};
    fstat(f->fd, &after);
    if (Files().killWhen(f->key, static_cast<uint64_t>(after.st_size))) {
      Files().killWhen = nullptr;
      throw sim::ProcessKilled();
    }
  }
  // A write cut short by a fault has still altered the file, so it counts as a change although the
  // call goes on to fail. With a limit of 100, the second of two 60-byte writes stores 40, counts,
  // and returns FALSE with kErrorWriteFault.
  if (allowed > 0) change.Done();
  if (error != ERROR_SUCCESS) return Refused(error);
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
  SimFile* const f = FileForCall(handle, 0);
  if (f == nullptr) return INVALID_SET_FILE_POINTER;
  // With a high part, the low one is taken as unsigned so that its top bit does not spread into
  // the upper half: high 1 and low -1 give 0x1FFFFFFFF. Without a high part the distance is
  // signed, and -1 means one byte back.
  int64_t move = distanceHigh ? (static_cast<int64_t>(*distanceHigh) << 32) | static_cast<uint32_t>(distance)
                              : static_cast<int64_t>(distance);
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = static_cast<int64_t>(f->pos);
  } else if (method == FILE_END) {
    struct stat st {};
    fstat(f->fd, &st);
    base = st.st_size;
  } else if (method != FILE_BEGIN) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const int64_t target = base + move;
  // A refused seek leaves the position where it was. A target past the end is accepted and does
  // not lengthen the file by itself.
  if (target < 0) {
    Fail(kErrorNegativeSeek);
    return INVALID_SET_FILE_POINTER;
  }
  f->pos = static_cast<uint64_t>(target);
  if (distanceHigh) *distanceHigh = static_cast<LONG>(f->pos >> 32);
  // A valid position can have 0xFFFFFFFF as its low half, which equals INVALID_SET_FILE_POINTER.
  // The cleared last error is what tells the two apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(f->pos);
}

BOOL SetEndOfFile(HANDLE handle) {
  SimFile* const f = FileForCall(handle, GENERIC_WRITE);
  if (f == nullptr) return FALSE;
  // The handle's position becomes the file's length, so callers seek first. A position past the
  // end extends the file with zeros.
  if (ftruncate(f->fd, static_cast<off_t>(f->pos)) != 0) return Refused(ERROR_DISK_FULL);
  return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD high) {
  SimFile* const f = FileForCall(handle, 0);
  if (f == nullptr) return INVALID_FILE_SIZE;
  struct stat st {};
  fstat(f->fd, &st);
  const auto size = static_cast<uint64_t>(st.st_size);
  // A file of 5368709120 bytes gives 1 here and 1073741824 as the result. A caller passing no
  // pointer gets only the low half.
  if (high) *high = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

DWORD GetFileAttributesA(LPCSTR path) {
  const std::optional<ResolvedPath> resolved = ResolveArgument(path);
  if (!resolved) return INVALID_FILE_ATTRIBUTES;
  const ResolvedPath& p = *resolved;
  if (IsDir(p.host)) return FILE_ATTRIBUTE_DIRECTORY;
  if (IsFile(p.host)) return FILE_ATTRIBUTE_ARCHIVE | (ReadOnlyHost(p.host) ? FILE_ATTRIBUTE_READONLY : 0);
  Fail(NotFound(p));
  return INVALID_FILE_ATTRIBUTES;
}

static BOOL SetFileAttributesAUncounted(LPCSTR path, DWORD attributes) {
  const std::optional<ResolvedPath> resolved = ResolveArgument(path);
  if (!resolved) return FALSE;
  const ResolvedPath& p = *resolved;
  if (IsDir(p.host)) return TRUE;  // folders keep no read-only attribute here
  if (!IsFile(p.host)) return Refused(NotFound(p));
  // Only the denied set is tested. Testing the read-only attribute as well would make it
  // impossible to take that attribute off again.
  if (Denied(p.key)) return Refused(ERROR_ACCESS_DENIED);
  // Of all the attributes passed, only FILE_ATTRIBUTE_READONLY has an effect.
  SetReadOnlyHost(p.host, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  return CountedChange([&] { return SetFileAttributesAUncounted(path, attributes); });
}

static BOOL DeleteFileAUncounted(LPCSTR path) {
  const std::optional<ResolvedPath> resolved = ResolveArgument(path);
  if (!resolved) return FALSE;
  const ResolvedPath& p = *resolved;
  if (p.isRoot || IsDir(p.host)) return Refused(ERROR_ACCESS_DENIED);
  if (!IsFile(p.host)) return Refused(NotFound(p));
  // The condition relies on ERROR_SUCCESS being 0: any other code enters the branch and becomes
  // the last error.
  if (const DWORD error = RemovalRefusal(p)) return Refused(error);
  std::error_code ec;
  if (!fs::remove(p.host, ec)) return Refused(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  return CountedChange([&] { return DeleteFileAUncounted(path); });
}

static BOOL CopyFileAUncounted(LPCSTR source, LPCSTR target, BOOL failIfExists) {
  if (source == nullptr || target == nullptr) return Refused(ERROR_PATH_NOT_FOUND);
  const ResolvedPath from = Resolve(source);
  const ResolvedPath to = Resolve(target);
  if (const DWORD error = FirstError(from, to)) return Refused(error);
  if (!IsFile(from.host)) return Refused(NotFound(from));
  // Tests the source as if it were being opened for reading with read and write sharing, without
  // making a handle for it.
  const bool sourceRefusesReading = ShareConflict(from.key, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (sourceRefusesReading || from.key == to.key) return Refused(ERROR_SHARING_VIOLATION);
  if (to.isRoot || IsDir(to.host)) return Refused(ERROR_ACCESS_DENIED);
  if (!to.parentExists) return Refused(ERROR_PATH_NOT_FOUND);
  if (failIfExists && IsFile(to.host)) return Refused(ERROR_FILE_EXISTS);
  if (const DWORD error = sim::detail::CheckReplaceable(to)) return Refused(error);
  std::ifstream in(from.host, std::ios::binary);
  // The whole source is in memory before the target is touched, because its size is needed to ask
  // the limits for room.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DWORD error = ERROR_SUCCESS;
  uint64_t allowed = AllowedWrite(to.key, bytes.size(), error);
  std::error_code sizeError;
  const uint64_t oldSize = IsFile(to.host) ? fs::file_size(to.host, sizeError) : 0;
  allowed = RoomOnDrive(to.key, oldSize, allowed, allowed, error);
  // Charged before the outcome is known, so a failed copy uses up its share too: with 100 bytes of
  // disk left, copying 150 charges 100 and then fails with ERROR_DISK_FULL.
  ChargeWrite(to.key, allowed);
  std::error_code ec;
  if (error != ERROR_SUCCESS) {
    fs::remove(to.host, ec);  // a failed copy leaves no partial target
    return Refused(error);
  }
  std::ofstream out(to.host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) return Refused(ERROR_ACCESS_DENIED);
  out.close();
  SetReadOnlyHost(to.host, ReadOnlyHost(from.host));  // the copy takes the source's attributes
  return TRUE;
}

BOOL CopyFileA(LPCSTR source, LPCSTR target, BOOL failIfExists) {
  sim::detail::ChangeCount change;
  const BOOL result = CopyFileAUncounted(source, target, failIfExists);
  // CountedChange is not used because a copy can also be cut off halfway. Only a copy that
  // succeeded gets here; its target is then emptied again and the process killed, without counting
  // the change.
  if (result && change.TornHere()) {
    // The system creates the target before it copies the bytes.
    std::ofstream emptied(Resolve(target).host, std::ios::binary | std::ios::trunc);
    throw sim::ProcessKilled();
  }
  if (result) change.Done();
  return result;
}

static BOOL RenameNow(LPCSTR source, LPCSTR target, DWORD flags);

static BOOL MoveFileExAUncounted(LPCSTR source, LPCSTR target, DWORD flags) {
  if (source == nullptr) return Refused(ERROR_PATH_NOT_FOUND);
  if (!sim::detail::TheWorld().config.ntFamily) {
    // The 95 family has no MoveFileEx; it schedules renames through WININIT.INI.
    return Refused(ERROR_CALL_NOT_IMPLEMENTED);
  }
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    // Reading the list, adding to it and writing it back keeps earlier entries and their order,
    // which Restart follows.
    std::vector<sim::PendingMove> moves = ReadPendingMoves();
    // The paths are not resolved or checked here; a source that does not exist shows only at the
    // restart. A null target becomes an empty text, meaning deletion, whereas RenameNow refuses a
    // null target.
    moves.push_back({source, target ? target : "", flags & (MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)});
    if (!WritePendingMoves(moves)) return Refused(ERROR_ACCESS_DENIED);
    return TRUE;
  }
  return RenameNow(source, target, flags);
}

BOOL MoveFileExA(LPCSTR source, LPCSTR target, DWORD flags) {
  return CountedChange([&] { return MoveFileExAUncounted(source, target, flags); });
}

static BOOL MoveFileAUncounted(LPCSTR source, LPCSTR target) {
  if (source == nullptr) return Refused(ERROR_PATH_NOT_FOUND);
  // With no flags an existing target is refused. This path has no test of the Windows family, so
  // it works where MoveFileExA reports ERROR_CALL_NOT_IMPLEMENTED.
  return RenameNow(source, target, 0);
}

BOOL MoveFileA(LPCSTR source, LPCSTR target) {
  return CountedChange([&] { return MoveFileAUncounted(source, target); });
}

// The rename of MoveFileExA and MoveFileA, done at once.
static BOOL RenameNow(LPCSTR source, LPCSTR target, DWORD flags) {
  if (target == nullptr) return Refused(ERROR_INVALID_PARAMETER);
  const ResolvedPath from = Resolve(source);
  const ResolvedPath to = Resolve(target);
  if (const DWORD error = FirstError(from, to)) return Refused(error);
  if (!ExistsHost(from.host) || from.isRoot) return Refused(NotFound(from));
  if (InUse(from.key) || OpenWithoutDeleteSharing(from.key)) return Refused(ERROR_SHARING_VIOLATION);
  // Only the denied set matters for the source. A read-only file may be renamed and takes its
  // attribute along.
  if (Denied(from.key)) return Refused(ERROR_ACCESS_DENIED);
  if (!to.parentExists || to.isRoot) return Refused(ERROR_PATH_NOT_FOUND);
  const bool sameFile = from.key == to.key;  // a change of case only
  if (!sameFile && ExistsHost(to.host)) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Refused(ERROR_ALREADY_EXISTS);
    if (IsDir(to.host)) return Refused(ERROR_ACCESS_DENIED);
    if (const DWORD error = RemovalRefusal(to)) return Refused(error);
  }
  std::error_code ec;
  const fs::path dest = to.hostParent / to.name;  // the new name keeps the case it is given
  // When both names mean the same file, removing the target would delete the source just before
  // its rename.
  if (!sameFile) fs::remove(to.host, ec);
  fs::rename(from.host, dest, ec);
  if (ec) return Refused(ERROR_ACCESS_DENIED);
  // Handles that share deletion stay open across the rename. Giving them the new key lets later
  // sharing checks and limits find them under the new name.
  for (SimFile* f : Files().open) {
    if (f->key == from.key) f->key = to.key;
  }
  return TRUE;
}

static BOOL CreateDirectoryAUncounted(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  const std::optional<ResolvedPath> resolved = ResolveArgument(path);
  if (!resolved) return FALSE;
  const ResolvedPath& p = *resolved;
  if (p.isRoot || ExistsHost(p.host)) return Refused(ERROR_ALREADY_EXISTS);
  if (!p.parentExists) return Refused(ERROR_PATH_NOT_FOUND);
  // The uncreatable set is looked up only here, so it affects folders and not files.
  if (Files().uncreatable.count(p.key) || InUse(p.key)) return Refused(ERROR_ACCESS_DENIED);
  std::error_code ec;
  if (!fs::create_directory(p.host, ec)) return Refused(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  return CountedChange([&] { return CreateDirectoryAUncounted(path, security); });
}

static BOOL RemoveDirectoryAUncounted(LPCSTR path) {
  const std::optional<ResolvedPath> resolved = ResolveArgument(path);
  if (!resolved) return FALSE;
  const ResolvedPath& p = *resolved;
  if (p.isRoot || InUse(p.key)) return Refused(ERROR_ACCESS_DENIED);
  // A path that names a file gets ERROR_DIRECTORY; one that names nothing gets the error NotFound
  // picks.
  if (!IsDir(p.host)) return Refused(IsFile(p.host) ? ERROR_DIRECTORY : NotFound(p));
  std::error_code ec;
  if (!fs::is_empty(p.host, ec)) return Refused(ERROR_DIR_NOT_EMPTY);
  if (!fs::remove(p.host, ec)) return Refused(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  return CountedChange([&] { return RemoveDirectoryAUncounted(path); });
}

// ---- the test side -----------------------------------------------------------

namespace sim {

// A copy of the counts since the last reset; it does not follow later calls.
FileCallCount FileReads() { return Files().reads; }
FileCallCount FileWrites() { return Files().writes; }

// Writes straight to the host file, so share modes, limits, call counts and killWhen do not come
// into play. Missing parent folders are created.
void WriteFile(const std::string& winPath, const std::string& bytes) {
  const fs::path host = HostPath(winPath);
  fs::create_directories(host.parent_path());
  // Parents made here take the case given; re-resolve so the file lands in them.
  const fs::path target = HostPath(winPath);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw ScriptError("cannot write " + winPath);
}

// An empty file gives an empty text, while a missing file, a folder or an unusable path gives
// nullopt. Limits and counts are not touched.
std::optional<std::string> ReadFile(const std::string& winPath) {
  const ResolvedPath p = Resolve(winPath);
  if (p.error != ERROR_SUCCESS || !IsFile(p.host)) return std::nullopt;
  std::ifstream in(p.host, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Only the path has to resolve; the file need not exist, so a fault can be set up before the
// program creates it.
static std::string KeyOf(const std::string& winPath) {
  const ResolvedPath p = Resolve(winPath);
  if (p.error != ERROR_SUCCESS) throw ScriptError("not a path of the simulated disks: " + winPath);
  return p.key;
}

void SetInUse(const std::string& winPath, bool inUse) {
  if (inUse) {
    Files().inUse.insert(KeyOf(winPath));
  } else {
    Files().inUse.erase(KeyOf(winPath));
  }
}

void FailReadsAfter(const std::string& winPath, uint64_t afterBytes) {
  // Setting a limit again replaces the old one and starts counting from zero. The count is shared
  // by all handles on the file, and a limit of 0 fails the first read that asks for a byte.
  Files().readLimits[KeyOf(winPath)] = ByteLimit{afterBytes, 0};
}

void FailWritesAfter(const std::string& winPath, uint64_t afterBytes) {
  // The limit covers both WriteFile on the file and CopyFileA with the file as its target.
  Files().writeLimits[KeyOf(winPath)] = ByteLimit{afterBytes, 0};
}

void SetDiskSpace(uint64_t bytes) {
  Files().diskLimited = true;
  // A budget of bytes to be written, not a measure of free space: overwriting uses it up as well,
  // and deleting files gives nothing back.
  Files().disk = ByteLimit{bytes, 0};
}

// Stays in force until ResetFiles; a Restart does not lift it.
void SetUncreatable(const std::string& winPath) { Files().uncreatable.insert(KeyOf(winPath)); }

void SetChangeDenied(const std::string& winPath) { Files().denied.insert(KeyOf(winPath)); }

// Replaces any earlier condition. An empty function switches the test off.
void KillWhen(std::function<bool(const std::string& key, uint64_t size)> when) { Files().killWhen = std::move(when); }

const std::vector<PendingMove>& PendingMoves() {
  // The returned reference points at this stored list, which the next call overwrites and Restart
  // empties; copy it to keep it.
  Files().pendingMoves = ReadPendingMoves();
  return Files().pendingMoves;
}

namespace {

// Treats the carriage return as a blank, because std::getline leaves it at the end of lines that
// close with both characters. "  a b\r" becomes "a b"; blanks inside the text stay.
std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The start-up renamer's own rename: replaces the target, keeps the name it
// is given. False when the source is missing or the two lie on other drives.
bool RenameAtStart(const std::string& source, const std::string& target) {
  const ResolvedPath from = Resolve(source);
  const ResolvedPath to = Resolve(target);
  if (from.error != ERROR_SUCCESS || to.error != ERROR_SUCCESS || !IsFile(from.host) || !to.parentExists) return false;
  // The first two characters of a key are compared as its drive, so a move between drives is
  // refused here before the target is removed.
  if (from.key.substr(0, 2) != to.key.substr(0, 2)) return false;
  std::error_code ec;
  if (from.key != to.key) fs::remove(to.host, ec);
  fs::rename(from.host, to.hostParent / to.name, ec);
  return !ec;
}

// A file, or a directory that is empty by then. A read-only file stays, as
// the system's own deletion at the start leaves it.
void DeleteAtStart(const std::string& path) {
  const ResolvedPath p = Resolve(path);
  std::error_code ec;
  if (p.error == ERROR_SUCCESS && ((IsFile(p.host) && !ReadOnlyHost(p.host)) || (IsDir(p.host) && fs::is_empty(p.host, ec)))) {
    fs::remove(p.host, ec);
  }
}

}  // namespace

void Restart() {
  auto& state = Files();
  // In-use marks end with the restart, while the other faults and the open handles are left alone.
  state.inUse.clear();
  // Read before the value is cleared below. Clearing it before the moves run keeps the next
  // restart from doing them again.
  const std::vector<PendingMove> moves = ReadPendingMoves();
  state.pendingMoves.clear();
  if (!moves.empty()) {
    const bool denied = sim::RegWritesDenied(HKEY_LOCAL_MACHINE);
    if (denied) sim::RegDenyWrites(HKEY_LOCAL_MACHINE, false);  // the system itself clears the list
    WritePendingMoves({});
    if (denied) sim::RegDenyWrites(HKEY_LOCAL_MACHINE, true);
  }
  const std::string& windows = sim::detail::TheWorld().config.windowsDir;
  if (sim::detail::TheWorld().config.ntFamily) {
    // The entries run in the order they were scheduled, so a deletion can make way for a later
    // rename. One that fails is passed over and the rest still run.
    for (const PendingMove& move : moves) {
      if (move.target.empty()) {
        DeleteAtStart(move.source);
      } else {
        RenameAtStart(move.source, move.target);
      }
    }
    return;
  }
  if (windows.empty()) return;
  const std::string list = windows + "\\WININIT.INI";
  const std::optional<std::string> text = ReadFile(list);
  if (!text) return;
  std::istringstream in(*text);
  bool inRename = false;
  for (std::string line; std::getline(in, line);) {
    line = TrimBlanks(line);
    if (!line.empty() && line[0] == '[') {
      // The comparison ignores case, and any other section header switches the flag off again, so
      // lines outside the rename section have no effect.
      inRename = sim::detail::FoldCase(line) == "[RENAME]";
      continue;
    }
    const auto eq = line.find('=');
    if (!inRename || eq == std::string::npos) continue;
    // The target stands left of the "=", the reverse of MoveFileExA's arguments:
    // "C:\new.dll=C:\new.tmp" turns new.tmp into new.dll.
    const std::string target = TrimBlanks(line.substr(0, eq)), source = TrimBlanks(line.substr(eq + 1));
    // NUL as the target means the source is to be deleted, as an empty target does in the
    // registry's list.
    if (sim::detail::FoldCase(target) == "NUL") {
      DeleteAtStart(source);
      continue;
    }
    DeleteAtStart(target);
    RenameAtStart(source, target);
  }
  DeleteAtStart(windows + "\\WININIT.BAK");
  // Renaming the list away keeps the next restart from carrying it out a second time.
  RenameAtStart(list, windows + "\\WININIT.BAK");
}

}  // namespace sim
