// The words in which the installer tells the user that a file could not be
// opened, created, read or written: the file or folder by its name, and what
// happened to it.
#pragma once

#include <string>

// "<ProductName> was unable to install its files.": the first line of the
// boxes (captioned "Error") that report a failure of the installation's files.
std::string UnableToInstallText();

// "<path> is a folder, not a file.": a folder stands where a file is looked for.
std::string FolderNotFileText(const std::string& path);

// One line for a failed operation on the file at `path`, with the system's
// error code (or the runtime's own, rtl.h) `code`, as things stand now:
// - a folder at `path`: FolderNotFileText;
// - the folder that holds `path` missing (whatever the code): "The folder
//   <folder> does not exist." (the folder without its closing backslash);
// - ERROR_FILE_NOT_FOUND: "The file <path> does not exist.";
// - a sharing or lock violation: "The file <path> is in use by another program.";
// - a full disk (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL): "The disk is full:
//   the file <path> cannot be written.";
// - ERROR_ACCESS_DENIED: "Access to the file <path> is denied.";
// - a write that did not go through (IoDiskWriteError): "The file <path>
//   cannot be written.";
// - anything else: "The file <path> cannot be read or written (error <code>).".
std::string FileFailureText(const std::string& path, int code);
