// The second half of the extraction pass: the unpacked image (the main
// executable followed by every catalogued file) is split into the product's
// files and then cut back to the main executable. Nothing here pumps
// messages.
#pragma once

#include <string>

// Where the entry called `name` goes: a ".HLP" file (extension compared
// upper-cased) to JoinPath(JoinPath(WindowsDir, "Help"), name); the file
// whose upper-cased name is the upper-cased ProductName + "$$$.Exe" to
// JoinPath(WindowsDir, name); anything else to JoinPath(DestinationDir, name).
std::string EntryTargetPath(const std::string& name);

// The short (8.3) form of the existing file at `path` (ShortPathName);
// `path` itself, whole, when the system gives none (for
// instance when no such file exists).
std::string ShortForm(const std::string& path);

// True for a name whose file is the user's once installed: the extension
// ".LIB" or ".DTP" (compared upper-cased). An installation never overwrites
// such a file, and the uninstaller leaves it.
bool IsUserDataName(const std::string& name);

// True for an entry that the split leaves out: a user's data file
// (IsUserDataName) that JoinPath(DestinationDir, name) already holds.
bool IsKeptEntry(const std::string& name);

// Copies every entry of FileCatalog, in list order, out of the image at
// `imagePath` into its target, in blocks of 2048 bytes; a copy ends early
// where the image ends. Kept entries (IsKeptEntry) are skipped. A target
// that cannot be created is replaced by a stand-in in DestinationDir
// (ClaimStandIn: the name with the extension ".$$$", or ".$01" and on when
// this run's stand-ins have that name already); when that file is created,
// it counts as this run's (StandInWritten) and the line old=new (short
// forms, old being JoinPath(DestinationDir, name)) goes to the rename list,
// unchecked. An entry neither of whose files can be created is left out
// silently. Sets FileMode to 0 and opens the image with it; that opening is
// checked (EInOutError). Every write is checked as well: when one fails or
// comes back short (a full disk), the split stops there and returns the path
// of that file, which is deleted unless it is a stand-in (the termination
// clean-up takes a stand-in back with its lines). "" when every entry was
// copied. Positioning, reads and closing go unchecked.
std::string SplitImage(const std::string& imagePath);

// Cuts the image at `imagePath` at the first entry's offset, leaving the main
// executable; does nothing when FileCatalog is empty. Sets FileMode to 2 and
// opens the image with it. Unchecked: on a failure the image stays whole.
void CutImage(const std::string& imagePath);
