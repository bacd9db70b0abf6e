// Other programs' files in the chosen destination: the files that the
// installation would write over there and that no installation of the
// product put there, so that the user is asked before they are replaced.
#pragma once

#include <string>
#include <vector>

// The files (full paths, in catalogue order, then the fixed names) that the
// installation into DestinationDir would write over and that are not
// provably the product's. Looked at: every catalogued file whose target
// (EntryTargetPath) is in DestinationDir, except the user's data files
// (IsUserDataName), which the split leaves as they are; the fixed names
// (FixedDestinationNames); the installation record (InstallRecordName);
// and, while no uninstall entry of the product exists at all, the
// catalogued files of the folders every installation shares (the Help
// folder, the Windows folder). None of them is foreign when the uninstall
// entry names the uninstaller in DestinationDir (an earlier installation
// there: an upgrade). Otherwise a file is foreign unless its bytes are the
// catalogued file's (FileIsEntry) or, for a fixed name, those of a main
// executable the folder's record states (FileIsRecordedMainExecutable: a
// run that was stopped after it put the program in place), it waits to be
// deleted at the next start
// of Windows (DeletionPending: it goes then anyway, as what a removal whose
// files were in use left), for the archive (ArchiveName), the folder holds a
// record of this installer (a run stopped while it joined the volumes left
// both), or, for the record, it is a record of this installer
// (IsInstallRecord). The catalogued names are FileCatalog's, as
// start-up read it.
std::vector<std::string> ForeignFilesInDestination();
