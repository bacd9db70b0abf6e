/*
 * Two layers over the Win32 file calls. The handle functions report failure in their return value
 * and record nothing. The record-file functions pass their result through Outcome, which either
 * raises an error naming the file or leaves a code in PendingIoError for IOResult to collect. A
 * caller of an unchecked operation should therefore call IOResult before it relies on a later one,
 * because the pending code is shared by all record files.
 */
#include "platform/rtl.h"

#include <utility>

#include "platform/raise.h"
#include "platform/scoped.h"

// Reset reads this at the moment it opens a file; changing it does not affect files already open.
int FileMode = FileModeReadWrite;

namespace {

int PendingIoError = 0;

// Records the outcome of a record-file operation on `file`: nothing on
// success; on failure the code is left pending, or raised (naming the file)
// when the operation is checked. True on success.
bool Outcome(const RecordFile& file, int code, IoCheck check) {
  // Success does not clear an older code: if an unchecked Seek fails and the next BlockRead
  // succeeds, IOResult still gives the Seek's code.
  if (code == 0) return true;
  if (check == IoCheck::Checked) {
    // The raised error replaces any pending code, so a later IOResult does not report a stale one.
    // Raise returns normally, and the false below is what tells the caller to stop.
    PendingIoError = 0;
    Raise(EInOutError(code, "I/O error " + std::to_string(code), file.name));
    return false;
  }
  PendingIoError = code;
  return false;
}

// Must run straight after the failed call, before another system call changes the last error. Zero
// is replaced because Outcome would take it for success.
int SystemError() {
  const DWORD error = GetLastError();
  return error != 0 ? static_cast<int>(error) : static_cast<int>(ERROR_ACCESS_DENIED);
}

DWORD AccessOfMode(int mode) {
  switch (mode & 3) {
    case FileModeReadOnly:
      return GENERIC_READ;
    case FileModeWriteOnly:
      return GENERIC_WRITE;
    default:
      return GENERIC_READ | GENERIC_WRITE;
  }
}

bool Open(RecordFile& file, const std::string& path, DWORD access, DWORD disposition, IoCheck check) {
  // The old handle goes first: it shares reading alone, so reopening the same file for writing
  // would otherwise fail against it.
  if (file.IsOpen()) CloseHandle(file.handle);
  // Set before the open so that a failure can name the file.
  file.name = path;
  file.handle = CreateFileA(file.name.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  return Outcome(file, file.IsOpen() ? 0 : SystemError(), check);
}

}  // namespace

// ---- handle files ---------------------------------------------------------------

HANDLE FileCreate(const std::string& path, DWORD share) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE FileOpen(const std::string& path, DWORD access, DWORD share) {
  return CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int FileRead(HANDLE file, void* buffer, uint32_t count) {
  DWORD read = 0;
  // A result of 0 therefore means the end of the file, and -1 a failure.
  if (!ReadFile(file, buffer, count, &read, nullptr)) return -1;
  return static_cast<int>(read);
}

std::optional<std::string> ReadToEnd(HANDLE file, size_t most) {
  std::string bytes;
  char block[4096];
  while (true) {
    const int got = FileRead(file, block, sizeof block);
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(block, static_cast<size_t>(got));
    // Tested after the append, so a file of exactly `most` bytes passes. With 5000, blocks of 4096
    // and 904 are accepted, and one byte more gives nothing. The text exceeds the limit by at most
    // one block.
    if (bytes.size() > most) return std::nullopt;
  }
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t most) {
  // Sharing writes lets a file be read while another program holds it open for writing.
  const ScopedHandle file(FileOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!file.valid()) return std::nullopt;
  return ReadToEnd(file.get(), most);
}

int FileWrite(HANDLE file, const void* buffer, uint32_t count) {
  DWORD written = 0;
  if (!WriteFile(file, buffer, count, &written, nullptr)) return -1;
  // May be less than `count`; callers that need the whole block written must compare.
  return static_cast<int>(written);
}

int32_t FileSeek(HANDLE file, int32_t offset, DWORD origin) {
  const DWORD pos = SetFilePointer(file, offset, nullptr, origin);
  if (pos == INVALID_SET_FILE_POINTER) return -1;
  return static_cast<int32_t>(pos);
}

void FileClose(HANDLE file) {
  if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
}

std::string ModuleFileName() {
  // The system cuts the path to the buffer it is given (and says nothing on
  // some systems): a result that fills the buffer is asked for again with a
  // larger one.
  std::string buffer(MAX_PATH, '\0');
  // The sizes run 260, 520, 1040 and so on up to 33280, where a result that still fills the buffer
  // gives "".
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) return buffer.substr(0, length);
    if (buffer.size() >= 32768) return "";  // longer than any path the system makes
    buffer.assign(buffer.size() * 2, '\0');
  }
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set: a missing path
  // would otherwise pass as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> ShortPathName(const std::string& path) {
  constexpr DWORD BufferSize = 255;
  char buffer[BufferSize + 1] = {};
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, BufferSize);
  // When the buffer is too small the call returns the size needed, so a large length means nothing
  // usable was written. The longest result is 254 characters.
  if (length == 0 || length >= BufferSize) return std::nullopt;
  return std::string(buffer, length);
}

std::string ShortPathOr(const std::string& path, const std::string& fallback) {
  return ShortPathName(path).value_or(fallback);
}

std::string FullPathName(const std::string& path) {
  std::string buffer(MAX_PATH, '\0');
  // A 300-character result first returns 301, the size with its zero; the second try then returns
  // 300, which fits. If that fails too, the path comes back as given.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return path;
    if (length < buffer.size()) return buffer.substr(0, length);
    buffer.assign(length, '\0');  // the size needed, the zero included
  }
  return path;
}

// ---- record files ---------------------------------------------------------------

RecordFile::~RecordFile() {
  if (IsOpen()) CloseHandle(handle);
}

// The source is left closed, so one handle is never closed by two objects.
RecordFile::RecordFile(RecordFile&& other) noexcept
    : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)), name(std::move(other.name)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  // Without this test, moving a file onto itself would close its own handle.
  if (this != &other) {
    if (IsOpen()) CloseHandle(handle);
    handle = std::exchange(other.handle, INVALID_HANDLE_VALUE);
    name = std::move(other.name);
  }
  return *this;
}

// Reading the code clears it: a second call gives 0 until another unchecked operation fails.
int IOResult() { return std::exchange(PendingIoError, 0); }

bool Reset(RecordFile& file, const std::string& path, IoCheck check) {
  return Open(file, path, AccessOfMode(FileMode), OPEN_EXISTING, check);
}

bool Rewrite(RecordFile& file, const std::string& path, IoCheck check) {
  // FileMode plays no part here, and an existing file loses its contents.
  return Open(file, path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, check);
}

bool Seek(RecordFile& file, uint32_t position, IoCheck check) {
  if (!file.IsOpen()) return Outcome(file, IoFileNotOpen, check);
  // Passing a high word makes the system read the low one as unsigned, so positions from 2 GB up
  // to 4 GB work instead of counting as negative.
  LONG high = 0;
  const DWORD pos = SetFilePointer(file.handle, static_cast<LONG>(position), &high, FILE_BEGIN);
  // 0xFFFFFFFF is also a valid low word, so the last error decides whether the move failed.
  return Outcome(file, pos == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS ? SystemError() : 0,
                 check);
}

uint32_t BlockRead(RecordFile& file, void* buffer, uint32_t count, IoCheck check) {
  if (!file.IsOpen()) {
    Outcome(file, IoFileNotOpen, check);
    return 0;
  }
  DWORD read = 0;
  if (!ReadFile(file.handle, buffer, count, &read, nullptr)) {
    Outcome(file, SystemError(), check);
    return 0;
  }
  // Fewer bytes than asked for is no error. A 0 can mean the end of the file or a failure; the
  // raised or pending code tells which.
  return read;
}

uint32_t BlockWrite(RecordFile& file, const void* buffer, uint32_t count, IoCheck check) {
  if (!file.IsOpen()) {
    Outcome(file, IoFileNotOpen, check);
    return 0;
  }
  DWORD written = 0;
  if (!WriteFile(file.handle, buffer, count, &written, nullptr)) Outcome(file, SystemError(), check);
  // A short write that the system reports as successful leaves no code, so the count must be
  // compared with the one asked for.
  return written;
}

bool Truncate(RecordFile& file, IoCheck check) {
  if (!file.IsOpen()) return Outcome(file, IoFileNotOpen, check);
  // The file ends at the current position: after a Seek to 1000 it is 1000 bytes long, whether it
  // was longer or shorter before.
  return Outcome(file, SetEndOfFile(file.handle) ? 0 : SystemError(), check);
}

bool CloseFile(RecordFile& file, IoCheck check) {
  if (!file.IsOpen()) return Outcome(file, IoFileNotOpen, check);
  const BOOL ok = CloseHandle(file.handle);
  // Cleared even when the close failed, so the destructor does not close the handle again.
  file.handle = INVALID_HANDLE_VALUE;
  return Outcome(file, ok ? 0 : SystemError(), check);
}

int64_t FileSize(RecordFile& file) {
  if (!file.IsOpen()) {
    Outcome(file, IoFileNotOpen, IoCheck::Unchecked);
    return -1;
  }
  DWORD high = 0;
  const DWORD low = GetFileSize(file.handle, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    Outcome(file, SystemError(), IoCheck::Unchecked);
    return -1;
  }
  // A high word of 1 and a low word of 0 give 4294967296.
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

int64_t FilePos(RecordFile& file) {
  if (!file.IsOpen()) {
    Outcome(file, IoFileNotOpen, IoCheck::Unchecked);
    return -1;
  }
  LONG high = 0;
  // A move by zero bytes changes nothing and returns the current position.
  const DWORD low = SetFilePointer(file.handle, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
    Outcome(file, SystemError(), IoCheck::Unchecked);
    return -1;
  }
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low);
}

bool Eof(RecordFile& file) {
  if (!file.IsOpen()) {
    Outcome(file, IoFileNotOpen, IoCheck::Unchecked);
    return true;
  }
  const int64_t pos = FilePos(file);
  const int64_t size = FileSize(file);
  // A failed query counts as the end, so a loop that reads until Eof stops; the pending code tells
  // this from a real end.
  return pos < 0 || size < 0 || pos >= size;
}
