// Path and name helpers shared by every stage.
#pragma once

#include <cstddef>
#include <string>

// dir and name joined with one backslash: name alone when dir is empty; no
// backslash added when dir already ends in one. name is used unchanged.
std::string JoinPath(const std::string& dir, const std::string& name);

// The extension of name: from its last "." to the end, provided no "\" or ":"
// follows that "."; "" when there is none.
std::string ExtractExtension(const std::string& name);

// name with its extension replaced by ext (ext includes the dot), or with ext
// appended when name has no extension.
std::string ChangeExtension(const std::string& name, const std::string& ext);

// The file name of archive volume k (1 to 9) of a distribution whose first
// volume is `first`: `first` for 1, otherwise `first` with its extension
// replaced by ".00k" (ChangeExtension).
std::string VolumeFileName(const std::string& first, int k);

// Letters a-z made A-Z; every other byte unchanged (AsciiUpperCase).
std::string UpperCase(const std::string& text);

// The directory part of path: up to and including its last "\" or ":"; "" when
// it has neither.
std::string ExtractFilePath(const std::string& path);

// `path` without the backslashes that end it; a drive's root keeps its own
// ("C:\"), and so does "\" alone.
std::string WithoutTrailingBackslash(std::string path);

// The folder that holds `path`: ExtractFilePath without its ending
// backslash (WithoutTrailingBackslash: "C:\" for a file in a drive's root).
std::string FolderOf(const std::string& path);

// The drive a full path lies on: "C:" for "c:\dir", "\\SERVER\SHARE" for
// "\\server\share\dir", upper-cased; "" when the path names no drive.
std::string DriveOf(const std::string& path);

// True when `a` and `b` lie on different drives (DriveOf), where no rename
// can take a file from one to the other. A path that names no drive is
// taken to be on every drive.
bool OnAnotherDrive(const std::string& a, const std::string& b);

// The longest path the installer hands to the system: 255 characters, which
// with the terminating zero fill the 256 bytes the system's ANSI calls are
// sure to take. Paths are never cut to it; the destination is refused when
// a path under it would be longer (the MAIN stage), and elsewhere the system
// refuses what it cannot take.
constexpr size_t MaxSystemPathChars = 255;
