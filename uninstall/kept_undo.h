// Other programs' files that an installation kept before it wrote over them
// ([Kept] lines of its record, setup/install_record.h), put back under their
// own names by the removal once the installation's file there is gone.
#pragma once

#include <vector>

#include "setup/install_record.h"
#include "uninstall/product_layout.h"
#include "uninstall/report.h"

// For each of `kept` whose copy is there: when nothing is at the target
// any more, the copy is renamed to it; when the target still holds the
// installation's bytes (FileIsEntry for the layout's file there), the copy
// is renamed over it (read-only or not: MoveOver); when the target waits
// for its deletion at the next start of Windows (listed in
// report.atRestart, in use now), the copy is scheduled to replace it then
// (AddRename). A target that holds any other file (not the installation's)
// keeps it, and the copy stays beside it, named in report.leftAlone. A copy
// that cannot be put back is named in report.failed.
void RestoreKeptFiles(const ProductLayout& layout, const std::vector<KeptFile>& kept, UninstallReport& report);

// For the removal of an older installation in `folder` while the uninstall
// entry names a newer one in `newerFolder`: each of `kept` whose target lies
// outside `folder` (a shared folder, whose file is the newer installation's
// now) is handed over to the newer installation's record (RecordKeptFile),
// so that its removal puts the file back. Returns the others, which are
// this removal's to put back.
std::vector<KeptFile> HandOverSharedKeptFiles(const std::vector<KeptFile>& kept, const std::string& folder,
                                              const std::string& newerFolder);
