// The second half of the extraction pass: the unpacked image (the main
// executable followed by every catalogued file) is split into the product's
// files and then cut back to the main executable. Nothing here pumps
// messages.
#pragma once

#include <string>

#include "qm_product.h"

// The one product file that goes to the Windows folder instead of the
// destination, from the product description.
constexpr const char* WindowsHelperName = QM_WindowsHelperName;

// Where the entry called `name` goes: a ".HLP" file (extension compared
// upper-cased) to JoinPath(JoinPath(WindowsDir, "Help"), name); the file
// WindowsHelperName (letter case ignored) to JoinPath(WindowsDir, name); anything else to JoinPath(DestinationDir, name).
std::string EntryTargetPath(const std::string& name);

// True for a name whose file is the user's once installed: the extension
// ".LIB" or ".DTP" (compared upper-cased). An installation never overwrites
// such a file, and the uninstaller leaves it.
bool IsUserDataName(const std::string& name);

// True for an entry that the split leaves out: a user's data file
// (IsUserDataName) that JoinPath(DestinationDir, name) already holds.
bool IsKeptEntry(const std::string& name);

// Why the split stopped, and at which entry's target path.
struct SplitFailure {
  enum Kind {
    None,         // every entry was copied
    WriteFailed,  // a write failed or came back short (a full disk)
    CrcMismatch,  // the bytes copied are not the entry's CRC (crcKnown)
    NotOpened,    // the image could not be opened: raised, nothing done (no target)
  };
  Kind kind = None;
  std::string target;
};

// Copies every entry of FileCatalog, in list order, out of the image at
// `imagePath`, in pieces of up to 64 KB, each into a temporary file in the
// folder of its target (ClaimTemporary; a missing folder is made and counts
// as this run's), and puts each complete file in place (PlaceFile): under
// its own name, or, when the file there is in use, as a stand-in beside it
// that replaces it at the next start of Windows. A copy ends early where the
// image ends. Kept entries (IsKeptEntry) are skipped; an entry whose
// temporary cannot be created is left out silently. Sets FileMode to 0 and
// opens the image with it; that opening is checked: when it fails,
// EInOutError naming `imagePath` is raised and the split returns NotOpened
// at once, having done nothing. Every
// write is checked as well, and so is every entry whose CRC the catalogue
// states: when a write fails or comes back short (a full disk), or the
// bytes copied (all of them, also a copy that the image's end cut short)
// are not the entry's size and CRC, the temporary is deleted, so the file
// never takes its name, and the split stops there with that entry's
// target. Positioning, reads and closing go unchecked.
SplitFailure SplitImage(const std::string& imagePath);

// Cuts the image at `imagePath` at the first entry's offset, leaving the main
// executable; does nothing when FileCatalog is empty. Sets FileMode to 2 and
// opens the image with it. Unchecked: on a failure the image stays whole.
void CutImage(const std::string& imagePath);
