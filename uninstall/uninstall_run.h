// UnInstal.Exe's top level: the removal of the Quelmar! installation in the
// program's own folder.
#pragma once

// Runs one removal from start to end. First the DLL search is restricted to
// the system folder (RestrictDllSearch). DestinationDir is the program's own
// folder, and the product's files are those of the catalogue carried at the
// end of the program's own file (ReadCatalog), placed by the installer's
// target rules. When that catalogue cannot be read, or Quelmar! is not
// installed in that folder (InstalledHere; also after a completed removal),
// a box says so and nothing is changed. Otherwise, after a Yes to the first
// question (ConfirmText): the replacements that earlier installations left
// pending are withdrawn; the shell, the Task Manager, the driver file and the
// registry script are taken back where they are still the product's; the
// program group; every catalogued file but the user's own (.LIB, .DTP), the
// main executable, Quelmr1.Reg, the archive and any stand-ins; the
// destination folder when empty; the uninstall entry last. Files in use are
// removed (the Task Manager restored) at the next start of Windows through the
// rename list, and so is the emptied folder on the NT family. A final box
// (FinalText) tells what was done; when a restart is needed, Yes to the
// restart question restarts Windows (RebootSystem).
void UninstallRun();
