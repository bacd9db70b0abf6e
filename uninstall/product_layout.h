// Where an installation put the product: worked out, without a log, from
// the catalogue that the uninstaller carries (ReadCatalog on its own file)
// and the installer's own target rules (EntryTargetPath), for the current
// DestinationDir (the uninstaller's folder) and WindowsDir.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "integration/path_forms.h"  // CommandNames, SamePlace
#include "setup/pending_deletions.h"  // DeletionPending
#include "package/catalog.h"

struct ProductFile {
  std::string name;    // as catalogued
  std::string path;    // its target
  CatalogEntry entry;  // its catalogue entry (size and CRC; `next` unused)
};

// A file name an installation may write in a folder, under that name or
// under a stand-in name for it (setup/stand_ins.h).
struct ProductName {
  std::string folder;
  std::string name;
};

struct ProductLayout {
  std::vector<ProductFile> catalogued;  // every catalogued file, in catalogue order
  std::vector<ProductName> names;       // every name written anywhere, catalogued or fixed
};

// The layout from FileCatalog (which must hold the uninstaller's catalogue).
// Besides the catalogued files: in DestinationDir the main executable, the
// archive, Quelmr1.Reg and UnInstal.Exe, and every catalogued name (a file
// whose target was in use waits there); in WindowsDir Quelmr.Reg.
ProductLayout LayoutFromCatalog();

// The catalogued file called `name` (compared without regard to case);
// nullptr when the catalogue names none.
const ProductFile* CataloguedFile(const ProductLayout& layout, const std::string& name);

// The layout's files and names that lie in `folder` (SamePlace), for a
// removal that takes only its own folder's part.
ProductLayout InFolderOnly(const ProductLayout& layout, const std::string& folder);

// True when `path` names one of the layout's files or a stand-in for one,
// compared without regard to case, by long or short forms.
bool IsProductPath(const ProductLayout& layout, const std::string& path);

// What earlier installations left beside the layout's files, as found on
// disk (full paths): the stand-ins for the layout's names in the folders
// they belong to, and the temporary files of a run that was killed
// (LeftTemporaries), in every folder of the layout. A file with a stand-in's
// name is taken for one only when it is provably ours: a pending rename
// line or NT delayed move named it as its source (`pendingSources`, as they
// were before the removal withdrew them), or it holds the bytes of the
// catalogued file it stands in for (FileIsEntry; Quelmr.Reg's for
// Quelmr1.Reg). Any other (the user's README.123, say) is left alone.
std::vector<std::string> FindLeftFiles(const ProductLayout& layout, const std::vector<std::string>& pendingSources);

// The folder of the installation that the uninstall entry names, when its
// command names another program than `ownPath` (an installation made later
// into another folder) and that program is there; nothing when there is no
// entry, it has no command, it names `ownPath`, or the program it names is
// gone (the other folder deleted by hand).
std::optional<std::string> EntrysOtherInstallation(const std::string& ownPath);

// True when Quelmar! is installed in DestinationDir: the uninstall entry's
// command names `ownPath`, or the main executable is there and not waiting
// to be deleted at the next start of Windows, or a removal begun there was
// stopped before its end (RemovalBegun; the record, which such a removal
// deletes last but for the folders, not waiting to be deleted).
bool InstalledHere(const std::string& ownPath);
