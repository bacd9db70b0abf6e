// What an installation leaves beside its uninstaller about the changes that
// cannot be read back from the disk: the other programs' files it kept
// before writing its own over them, and the folders it created. The record
// is the INI file UnInstal.Ini in the installation's folder, so that each
// installation's uninstaller reads its own:
//
//   [Kept]
//   1=C:\APPS\README.TXT|C:\APPS\README.TXT.KEPT     (file kept | its copy)
//   [Folders]
//   1=C:\Programme                                    (outermost first)
//   2=C:\Programme\Über Quelmar
//   [Temporaries]
//   1=C:\APPS\~QM00000.TMP                          (while a run writes)
//   [Previous]
//   Shell=Explorer.exe                               (a system value as it was
//   Taskman=C:\TOOLS\PROCVIEW.EXE                    before the product's)
//
// "|" cannot occur in a Windows path, so it separates the two paths. Written
// with WritePrivateProfileStringA, one line at a time, so a run killed
// between two writes leaves every line before whole.
#pragma once

#include <optional>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* InstallRecordName = "UnInstal.Ini";
// Each change is made to a copy of this name beside the record first
// (setup/ini_change.h), so the record is never seen half written. A run
// stopped in between leaves the copy (LeftRecordChange), which the next
// change or the removal takes away.
constexpr const char* InstallRecordChangeName = "UnInstal.New";

// JoinPath(dir, InstallRecordName).
std::string InstallRecordPath(const std::string& dir);

// A file of another program that the installation was allowed to write over:
// `copy` holds its bytes as they were.
struct KeptFile {
  std::string target;
  std::string copy;
};

// The name for the copy of `target`: target + ".KEPT", or + ".KEPT2",
// ".KEPT3" ... , the first that names no file.
std::string KeptCopyPath(const std::string& target);

// The copy of a change that a stopped run left in `dir` (full path), when
// there is one and it is provably ours: it reads as a record of this
// installer, or it is empty, or it holds the first bytes of the record in
// `dir` (a copy cut short). Else "": a file of that name that is none of
// these is another program's.
std::string LeftRecordChange(const std::string& dir);

// Adds `kept` to the record of the installation in `dir`; a record that
// already names kept.target has its line replaced.
void RecordKeptFile(const std::string& dir, const KeptFile& kept);

// Every well-formed [Kept] line of the record in `dir`, in number order;
// none when there is no record.
std::vector<KeptFile> KeptFiles(const std::string& dir);

// Adds `folder` to the [Folders] lines of the record in `dir` unless one
// names it already (compared without regard to case).
void RecordCreatedFolder(const std::string& dir, const std::string& folder);

// The [Folders] lines of the record in `dir`, in number order.
std::vector<std::string> CreatedFolders(const std::string& dir);

// The main executable's bytes as an installation put it in place (no CRC of
// the catalogue states them): its CRC-32 and length, added to the
// [MainExecutable] lines of the record in `dir` ("1=CBF43926 9") unless a
// line states them already. An upgrade adds its own beside the earlier
// installation's, whose file may still be in place until the restart.
void RecordMainExecutable(const std::string& dir, uint32_t crc, uint64_t size);

// Every well-formed [MainExecutable] line of the record in `dir`.
struct RecordedDigest {
  uint32_t crc = 0;
  uint64_t size = 0;
};
std::vector<RecordedDigest> RecordedMainExecutables(const std::string& dir);

// Takes the [Folders] lines naming one of `folders` (compared without regard
// to case) out of the record in `dir`, keeping the others in their order,
// and deletes the record when nothing else is left in it: a run that takes
// back the folders it made takes back their lines first.
void ForgetCreatedFolders(const std::string& dir, const std::vector<std::string>& folders);

// True when the file InstallRecordPath(dir) is such a record, as a run of
// this installer leaves it (one that was killed included): it holds at
// least one section, and nothing but the sections [Kept], [Folders],
// [Removal], [Temporaries] and [Previous] (letter case aside), their "key=value" lines
// and blank lines. False when there is no such file, or when it is another
// program's.
bool IsInstallRecord(const std::string& dir);

// Marks in the record of the installation in `dir` that its removal has
// begun ([Removal] Begun=1, the file made when there is none), so that a
// removal that was stopped before its end is recognised and finished by
// the next run, even once the uninstall entry is gone.
void RecordRemovalBegun(const std::string& dir);

// True when the record in `dir` bears that mark.
bool RemovalBegun(const std::string& dir);

// The names of the system values whose earlier contents the record keeps:
// the Windows shell (the Winlogon value, or SYSTEM.INI's shell= on the 95
// family) and the NT family's Winlogon "Taskman".
constexpr const char* PreviousShell = "Shell";
constexpr const char* PreviousTaskman = "Taskman";

// Records `value` as the contents of the system value `name` before the
// installation in `dir` replaced it ([Previous] name=value), replacing what
// was recorded before.
void RecordPreviousValue(const std::string& dir, const std::string& name, const std::string& value);

// The contents recorded for `name`; nothing when the record has none (an
// empty value counts as none).
std::optional<std::string> PreviousValue(const std::string& dir, const std::string& name);

// The temporary files (setup/run_files.h) that runs into `dir` claimed, in
// any folder, recorded before each is created and forgotten when the run
// ends: what is listed here and still there was left by a run that was
// killed, and is provably one of ours.
// Adds `path` as line `number` (1, 2, ...) of [Temporaries] of the record
// in `dir`.
void RecordTemporary(const std::string& dir, int number, const std::string& path);

// The [Temporaries] lines of the record in `dir`, in number order.
std::vector<std::string> RecordedTemporaries(const std::string& dir);

// Removes the [Temporaries] lines of the record in `dir`, and the record
// file itself when nothing else is left in it.
void ForgetTemporaries(const std::string& dir);
