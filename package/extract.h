// PROGRESS: the extraction pass. Decodes the archive that the volume stage
// assembled into the unpacked image (the main executable at the destination,
// followed by every catalogued file), splits the image into the product's
// files and cuts it back to the main executable.
#pragma once

#include "platform/win.h"

// Dialog procedure of PROGRESS: the long-stage dialog (LongStageMessage,
// meter slot Extract), ended with ContinueFlag (1 = go on) when its work is
// done. The work:
// - temporaries that an interrupted run left in the destination, the Windows
//   folder and its Help folder, as the installation record lists them, are
//   removed (RemoveLeftTemporaries; a file of that form no run listed stays);
// - the image is created under a temporary name in DestinationDir
//   (ClaimTemporary); when it cannot be, result 0;
// - a missing archive: box "<ProductName> was unable to install its files."
//   captioned "Error", result 0; an archive that exists but cannot be opened:
//   the same box naming it, result 0, nothing split;
// - the archive is decoded through DecoderRead/DecoderWrite (Cancel is heard
//   meanwhile), flushed, closed and deleted; after a stop (a Cancel, a
//   failure) an archive that this run made (ArchiveCreatedByRun) is left to
//   the termination clean-up, so that the stage ends at once whatever the
//   archive's size;
// - the streams check the decoding against the distribution block
//   (StartStreamChecks): an archive that runs out stops the decoding at once
//   and an unpacked stream that does not match its CRC is caught after the
//   flush; either is reported in the "Error" box (ShortArchiveText,
//   UnpackedMismatchText), result 0, nothing split;
// - every write of the image and of a split file is checked: one that fails
//   or comes back short (a full disk) stops the stage with the "Error" box
//   "<ProductName> was unable to install its files." and "The file <path>
//   cannot be written.", result 0; nothing more is split and the image is
//   not cut;
// - every split file whose CRC the catalogue states is checked as it is
//   copied: one whose bytes are not its CRC never takes its name and stops
//   the stage the same way, with the "Error" box FileMismatchText(<path>);
// - unless stopped, the image is split (SplitImage) and cut (CutImage), the
//   catalogue released, and the complete image takes the main executable's
//   name (PlaceFile): JoinPath(DestinationDir, MainExeName) when no file is
//   there; beside an earlier main executable, which is never overwritten, as
//   its stand-in (MainExeName becomes that name, normally "Quelmr.$$$") with
//   the line old=new (short forms), a checked write (EInOutError naming
//   RenameListPath()); the default open mode is restored at the end.
// Cancel is heard only while the archive is decoded, the one part of the
// work that pumps messages; a Yes ends the decoding before its next symbol.
// Forgets the image's temporary name, as at process start (the tests'
// reset).
void ResetExtractStage();

INT_PTR CALLBACK ExtractDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

