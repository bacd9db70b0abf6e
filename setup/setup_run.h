// The installer's top level.
#pragma once

#include <array>

#include "platform/win.h"

// Runs one installation from start-up to the final clean-up. The result is
// the process exit code (setup/exit_codes.h): SetupCouldNotStart for a run
// that another run refuses, a damaged own file or a missing MAIN template;
// SetupCancelled or SetupFailed for a stopped run (UserStoppedRun tells
// which; an error that escaped a stage is a failure); SetupInstalled once
// the completion branch has run.
// - Libraries loaded later come only from the system folder
//   (RestrictDllSearch), from before the first window call.
// - One installation at a time (ClaimSingleRun): while another run holds
//   the claim, a box captioned ProductName says so (AlreadyRunningText) and
//   the run ends with no window made and nothing written.
// - An own file without a sound distribution block and catalogue
//   (CheckOwnDistribution: no block, a damaged block or file CRC table, a
//   failed checksum, a damaged catalogue, no files, a total of 0) is
//   reported in a box captioned ProductName (DamagedInstallerText); the run
//   ends through the termination message with nothing written and no stage
//   run. Otherwise FileCatalog holds the catalogue from the first stage on.
// - Otherwise the background window and the six stages in their fixed
//   order, then the completion branch (every stage went on) or the
//   termination clean-up (a stage stopped), then the final clean-up.
// - An error that escapes a stage is reported, then the run ends through the
//   termination and final clean-ups: a failed operation on a named file
//   (EInOutError) in a box captioned "Error" (UnableToInstallText and
//   FileFailureText), anything else in an "Application Error" box.
int SetupRun();

// The stages in the order they run.
enum StageIndex { StageMain, StageLicense, StageVolumes, StageExtract, StageGroup, StageReplace, StageCount };

// The dialog procedure of each stage (DestinationDlgProc, LicenseDlgProc,
// VolumesDlgProc, ExtractDlgProc, GroupDlgProc, ReplaceDlgProc). Tests of
// the run itself may put stand-ins here; ResetStageProcedures puts the
// stages' own procedures back.
extern std::array<DLGPROC, StageCount> StageProcedures;
void ResetStageProcedures();

// Puts the stage sequence back as at process start: the stages' own
// procedures, no step failed, the first stage current.
void ResetStageSequence();
