// The installer's top level.
#pragma once

#include <array>

#include "platform/win.h"

// Runs one installation from start-up to the final clean-up: first the DLL
// search restricted to the system folder (RestrictDllSearch), then the claim
// of the one installation at a time (ClaimSingleRun): when another run holds
// it, a box captioned ProductName says so (AlreadyRunningText) and the run
// ends there, with no window made and nothing written. Then the
// background window, the six stages in their fixed order, then the
// completion branch or the termination clean-up, then the final clean-up.
// When the installer's own file carries a distribution block that is damaged
// or fails its checksum (CheckOwnDistribution), start-up reports it in a box
// captioned ProductName (DamagedInstallerText) before the rename list is
// opened, and the run ends through the termination message with nothing
// written and no stage run. Errors that escape a stage end the run through
// the termination and final clean-ups after a report: a failed operation on
// a named file (EInOutError) in a box captioned "Error" (UnableToInstallText
// and FileFailureText), anything else in an "Application Error" box. The process exit code is 0 afterwards.
void SetupRun();

// The stages in the order they run.
enum StageIndex { StageMain, StageLicense, StageVolumes, StageExtract, StageGroup, StageReplace, StageCount };

// The dialog procedure of each stage (DestinationDlgProc, LicenseDlgProc,
// VolumesDlgProc, ExtractDlgProc, GroupDlgProc, ReplaceDlgProc). Tests of
// the run itself may put stand-ins here; ResetStageProcedures puts the
// stages' own procedures back.
extern std::array<DLGPROC, StageCount> StageProcedures;
void ResetStageProcedures();
