// MAIN: the destination directory stage, and the directory-chain creation
// that the program group stage shares.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"
#include "qm_product.h"

// Control identifiers of the MAIN template.
constexpr int IdDestinationEntry = 104;
constexpr int IdDestinationBrowse = 106;

// Dialog procedure of MAIN; returns 0 for every message.
//
// Initialisation: DestinationDir becomes the installer's own directory; the
// caption becomes "Destination Directory"; DefaultDestination is read afresh
// (ReadDefaultDestination) and shown in the entry, which upper-cases it; the
// dialog is centred and the entry takes the focus.
// OK: the entry's whole text goes to DestinationDir; one that is not
// well-formed is refused without a word and the dialog stays. Otherwise
// DestinationDir becomes the full path the entry stands for (FullPathName:
// "C:ABC" from the drive's current folder), and in this order, each time
// with a box captioned ProductName (OK, owned by the dialog) after which
// the dialog stays, the destination is refused when it is or lies inside a
// folder of Windows (SystemFolderHolding; SystemFolderText), or when the
// longest path of the installation under it (LongestPathUnder) would have
// more than MaxSystemPathChars characters (DestinationTooLongText), or when
// it cannot be made (UnreachableDestinationText: its drive is not there, a
// file stands in its chain). When
// it holds other programs' files that the installation would replace
// (ForeignFilesInDestination), the question ForeignFilesText (Yes and No,
// no owner, no icon, captioned ProductName) asks whether to install there
// anyway: No leaves the dialog up; Yes plans them to be kept
// (PlanKeptFiles), unless one cannot be kept (FileThatCannotBeKept), which
// the box CannotKeepText says as it refuses the destination. A destination
// accepted ends the dialog with 1, having written nothing: its folders, its
// record and the copies are made when the copying begins
// (PrepareDestination), so that a run that ends before then (killed at the
// licence) leaves nothing.
// Browse: the browser starts from the entry's text; a chosen directory
// replaces the entry with BrowseJoin(chosen, DefaultDestination).
// Cancel (also Esc and the close box): the exit confirmation; Yes ends the
// dialog with 0. Destruction ends it with 0.
INT_PTR CALLBACK DestinationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The text of the box that refuses a destination too long: it names the
// longest path and its length.
std::string DestinationTooLongText(const std::string& longest);

// The text of the box that refuses the destination `dir` (a full path)
// that cannot be made, which writes nothing: its drive cannot be read, or
// the nearest of its folders that exists is a file; "" when the nearest
// that exists is a folder (creating there may still fail: a folder this
// user may not write in, which PrepareDestination says).
std::string UnreachableDestinationText(const std::string& dir);

// The text of the box that stops the copying stage when the destination
// `dir` could not be created.
std::string UncreatedDestinationText(const std::string& dir);

// The text of the box that refuses a destination that is, or lies inside,
// the folder of Windows `folder`.
std::string SystemFolderText(const std::string& folder);

// How many of the other programs' files the question names; of more it
// says "and N more".
constexpr size_t MaxFilesNamed = 5;

// The question before the installation into the directory `dir` writes
// over the other programs' `files` (full paths): it names at most
// MaxFilesNamed of them, those in `dir` by their names and the others by
// their paths, and asks whether to install there anyway.
std::string ForeignFilesText(const std::string& dir, const std::vector<std::string>& files);

// The text of the box that refuses a destination where the other program's
// file at `path` could not be kept.
std::string CannotKeepText(const std::string& path);

// The text of the box that stops the copying stage when a file that the
// destination stage found could be kept cannot be kept after all.
std::string KeptFailedText(const std::string& path);

// What the accepted destination asks of the disks, at the start of the
// copying stage's work: the destination is created with its missing
// parents (MakeDirectories), the planned files are kept (KeepPlannedFiles),
// and each folder made goes into the record there (RecordCreatedFolder).
// "" when done; otherwise the text of the box that stops the stage: the
// destination could not be created (UncreatedDestinationText), or a file
// could not be kept (KeptFailedText), none of whose copies is left; the
// folders made stay for the termination clean-up to take back.
std::string PrepareDestination();

// The subkey of MakerRegistryKey that holds the remembered destination.
constexpr const char* DestinationSubkey = QM_DestinationSubkey;

// The folders the installer proposes under the system's Program Files
// folder: those of DefaultDestination below "<drive>:\Program Files\" when
// it lies there (so a maker's folder above the product's is kept), else its
// last folder. Browse keeps them too.
constexpr const char* DefaultDestinationFolders = QM_DefaultDestinationFolder;

// The proposed destination: the string "RegDir" of the subkey
// DestinationSubkey of HKEY_CURRENT_USER\MakerRegistryKey; when that is
// missing or empty, the
// string "ProgramFilesDir" of the subkey "CurrentVersion" of
// HKEY_LOCAL_MACHINE\software\microsoft\windows (default
// "C:\Program Files") joined with DefaultDestinationFolders. Creates no
// key: a run that ends before the copying leaves the registry as it was.
std::string ReadDefaultDestination();

// The value ReadDefaultDestination reads first ("RegDir" of the subkey
// DestinationSubkey of HKEY_CURRENT_USER\MakerRegistryKey).
constexpr const char* RememberedDestinationValue = "RegDir";

// Stores DestinationDir as that value, making the key and the subkey when
// missing, so that the next installation proposes the same folder. Errors
// are dropped.
void RememberDestination();

// True when `entry` can be accepted: at least 2 characters, the first an
// upper-case letter A to Z, the second ":". Nothing else is looked at.
bool IsWellFormedDestination(const std::string& entry);

// The entry after Browse: the chosen directory joined (JoinPath) with the
// tail of `defaultDestination` once one trailing backslash is removed:
// DefaultDestinationFolders, as `defaultDestination` spells them, when it
// ends in them (compared without regard to case, whole folders only); else
// its last component, its text after the last "\" or ":" (all of it when
// it has neither). An empty component leaves the chosen directory with a
// trailing backslash.
std::string BrowseJoin(const std::string& chosen, const std::string& defaultDestination);

// Creates the directory `path` and every missing parent, parents first. One
// trailing backslash is ignored; a path of fewer than 3 characters (a drive
// such as "D:") or one that already is a directory creates nothing. Failed
// creations are not reported; each folder made counts as this run's
// (NoteFolderCreated). Always returns true.
bool MakeDirectories(const std::string& path);
