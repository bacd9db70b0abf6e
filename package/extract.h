// PROGRESS: the extraction pass. Decodes the archive that the volume stage
// assembled into the unpacked image (the main executable at the destination,
// followed by every catalogued file), splits the image into the product's
// files and cuts it back to the main executable.
#pragma once

#include "platform/win.h"

// Dialog procedure of PROGRESS. WM_INITDIALOG titles the dialog "Please
// Stand By...", attaches the meter (which centres the dialog and sets
// ContinueFlag), focuses Cancel and posts StartWork. StartWork does the whole
// work and ends the dialog with ContinueFlag (1 = go on):
// - the image is created as JoinPath(DestinationDir, MainExeName); when a
//   main executable is already there, MainExeName becomes its ".$$$" form and
//   the line old=new (short forms) is added to the rename list once the new
//   file exists, a checked write (EInOutError naming RenameListPath());
// - a missing archive: box "<ProductName> was unable to install its files."
//   captioned "Error", result 0; an archive that exists but cannot be opened:
//   the same box naming it, result 0, nothing split;
// - the archive is decoded through DecoderRead/DecoderWrite (Cancel is heard
//   meanwhile), flushed, closed and deleted, also after a Cancel;
// - with a distribution block the streams check the decoding
//   (StartStreamChecks): an archive that runs out stops the decoding at once
//   and an unpacked stream that does not match its CRC is caught after the
//   flush; either is reported in the "Error" box (ShortArchiveText,
//   UnpackedMismatchText), result 0, nothing split;
// - every write of the image and of a split file is checked: one that fails
//   or comes back short (a full disk) stops the stage with the "Error" box
//   "<ProductName> was unable to install its files." and "The file <path>
//   cannot be written.", result 0; nothing more is split and the image is
//   not cut;
// - unless stopped, the image is split (SplitImage) and cut (CutImage) and
//   the catalogue released; the default open mode is restored at the end.
// Cancel (command 2) asks MsgConfirmExit, captioned "Exit <ProductName>", with
// no owner; Yes sets ContinueFlag to 0. WM_DESTROY sets it to 0.
// Returns 1 for StartWork, 0 otherwise.
INT_PTR CALLBACK ExtractDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

