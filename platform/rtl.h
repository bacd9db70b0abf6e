// The runtime's file layer used by the stages, over the Win32 file calls.
//
// Two interfaces, as the installer uses them:
// - handle files: plain Win32 handles whose reads and writes return the byte
//   count or -1 (the decoder's byte streams, the unpacked image);
// - record files of record size 1: every operation leaves a pending
//   input/output error code (read and cleared by IOResult) when it fails, or,
//   when made checked, raises (platform/raise.h) EInOutError with the
//   system's error code, the message "I/O error <code>" and the file's name
//   as it was opened, and tells its caller by its result, so that the caller
//   returns at once.
// Paths are handed to the system whole, never cut: a path the system cannot
// take is refused by it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/exception.h"
#include "platform/win.h"

// ---- the default open mode ------------------------------------------------------
constexpr int FileModeReadOnly = 0;
constexpr int FileModeWriteOnly = 1;
constexpr int FileModeReadWrite = 2;
// The access with which Reset opens an existing record file; 2 at process
// start. Stages save and restore it around their work. Rewrite ignores it.
extern int FileMode;

// ---- handle files ---------------------------------------------------------------
// Creates the file anew (emptied if present) for reading and writing, letting
// others share it as `share` (FILE_SHARE_... flags) says. INVALID_HANDLE_VALUE
// on failure.
HANDLE FileCreate(const std::string& path, DWORD share = 0);
// Opens an existing file with `access` (GENERIC_READ and/or GENERIC_WRITE)
// and `share`. INVALID_HANDLE_VALUE on failure.
HANDLE FileOpen(const std::string& path, DWORD access, DWORD share);
// Reads up to `count` bytes at the file position: the number read (0 at the
// end), or -1 when the read fails.
int FileRead(HANDLE file, void* buffer, uint32_t count);
// The bytes of the open `file` from its position to its end; nothing when a
// read fails or more than `most` bytes come.
std::optional<std::string> ReadToEnd(HANDLE file, size_t most = SIZE_MAX);
// The whole file at `path`, opened for reading while others may read and
// write it; nothing when it cannot be opened or read, or is longer than
// `most` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t most = SIZE_MAX);
// Writes `count` bytes at the file position: the number written, or -1 when
// the write fails.
int FileWrite(HANDLE file, const void* buffer, uint32_t count);
// Moves the file position by `offset` from FILE_BEGIN, FILE_CURRENT or
// FILE_END: the new position, or -1 on failure.
int32_t FileSeek(HANDLE file, int32_t offset, DWORD origin);
// Closes the handle; INVALID_HANDLE_VALUE and nullptr are ignored.
void FileClose(HANDLE file);

// The full path of the running program's file, however long.
std::string ModuleFileName();

// True when `path` names an existing file (not a directory).
bool FileExists(const std::string& path);
// True when `path` names an existing directory.
bool DirectoryExists(const std::string& path);
// The short (8.3) form of the existing file or directory `path`, as
// GetShortPathNameA gives it into a buffer of 255 characters; nothing when
// the system gives no complete form (no such file, no 8.3 names on its
// volume, a form that does not fit).
std::optional<std::string> ShortPathName(const std::string& path);
// ShortPathName(path), or `fallback` whole when the system gives none (as
// the buffer that held `fallback` beforehand keeps it).
std::string ShortPathOr(const std::string& path, const std::string& fallback);
// ShortPathOr(path, path): the short form, or the path itself (for instance
// when no such file exists).
inline std::string ShortForm(const std::string& path) { return ShortPathOr(path, path); }
// The full path that `path` stands for, as GetFullPathNameA works it out
// without looking at the disks: a drive-relative path ("C:ABC", "C:") from
// that drive's current folder, one without a drive from the current drive,
// "." and ".." folded. `path` itself when the system gives none.
std::string FullPathName(const std::string& path);

// ---- record files ---------------------------------------------------------------
enum class IoCheck { Unchecked, Checked };

// Codes of the runtime itself, besides the system's error codes.
constexpr int IoReadPastEnd = 100;
constexpr int IoDiskWriteError = 101;  // a write that did not go through
constexpr int IoFileNotOpen = 103;

// A record file of record size 1: the open handle and the name it was opened
// under, both set only by the operations below. It closes itself when it
// goes out of scope (without reporting). Movable, not copyable.
struct RecordFile {
  RecordFile() = default;
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }

  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string name;
};

// The pending error code of the last failed unchecked operation (0 when
// none), which it clears. Operations run whatever is pending.
int IOResult();

// Each operation below fails as the file layer says: unchecked, with its code
// left pending; checked, with the error raised and nothing left pending.
// Those that return a bool return true when they succeeded.

// Opens the existing file `path` with the access of FileMode; others may read
// it. Fails (code 2) when it does not exist. An open file is closed first.
bool Reset(RecordFile& file, const std::string& path, IoCheck check = IoCheck::Unchecked);
// Creates `path` anew (emptied if present) for reading and writing; others may
// read it. An open file is closed first.
bool Rewrite(RecordFile& file, const std::string& path, IoCheck check = IoCheck::Unchecked);
// Moves to byte `position` from the start.
bool Seek(RecordFile& file, uint32_t position, IoCheck check = IoCheck::Unchecked);
// Reads up to `count` bytes: the number read, short at the end of the file;
// 0 when the read fails.
uint32_t BlockRead(RecordFile& file, void* buffer, uint32_t count, IoCheck check = IoCheck::Unchecked);
// Writes `count` bytes: the number written; fewer when the write fails.
uint32_t BlockWrite(RecordFile& file, const void* buffer, uint32_t count, IoCheck check = IoCheck::Unchecked);
// Cuts the file at the current position.
bool Truncate(RecordFile& file, IoCheck check = IoCheck::Unchecked);
// Closes the file; closing a file that is not open fails with code 103.
bool CloseFile(RecordFile& file, IoCheck check = IoCheck::Unchecked);
// True when the position is at or past the end (also for a file not open,
// which leaves code 103 pending).
bool Eof(RecordFile& file);
// The size in bytes, or -1 when it cannot be had.
int64_t FileSize(RecordFile& file);
// The current position, or -1 when it cannot be had.
int64_t FilePos(RecordFile& file);
