// PROGRESS: the extraction pass. Decodes the archive that the volume stage
// assembled into the unpacked image (the main executable at the destination,
// followed by every catalogued file), splits the image into the product's
// files and cuts it back to the main executable.
#pragma once

#include "platform/win.h"

// Dialog procedure of PROGRESS, the long-stage dialog (LongStageMessage,
// meter slot Extract).
//   Inputs:  the archive the volume stage assembled in DestinationDir, the
//            catalogue, the distribution block, DecoderRead/DecoderWrite.
//   Effects: removes the temporaries an interrupted run listed in its record
//            (RemoveLeftTemporaries); decodes the archive into an image under
//            a temporary name (ClaimTemporary), its streams checked against
//            the block (StartStreamChecks); closes and deletes the archive;
//            splits the image into the product's files (SplitImage, each
//            file's CRC checked as it is copied), cuts it (CutImage),
//            releases the catalogue, and gives the image the main
//            executable's name (PlaceFile: beside an earlier one as its
//            stand-in with a rename line); restores the default open mode.
//            Cancel is heard only while decoding (the one part that pumps);
//            a Yes ends it before the next symbol.
//   Results: ends the dialog with ContinueFlag: 1 = go on, 0 = stopped.
//   Failures (result 0, in the "Error" box, nothing split or cut after
//            them): no image could be made; the archive is missing
//            ("<ProductName> was unable to install its files.") or cannot be
//            opened (the same, naming it); it runs out (ShortArchiveText) or
//            unpacks to the wrong CRC (UnpackedMismatchText); a write of the
//            image or of a split file fails or comes back short (the same
//            first line and "The file <path> cannot be written."); a split
//            file is not its CRC (FileMismatchText, it never takes its name);
//            the stand-in's rename line cannot be written (EInOutError
//            naming RenameListPath()). After a stop, an archive this run made
//            (ArchiveCreatedByRun) is left to the termination clean-up.
// Forgets the image's temporary name, as at process start (the tests'
// reset).
void ResetExtractStage();

INT_PTR CALLBACK ExtractDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

