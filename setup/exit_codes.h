// The process exit codes of SETUP.EXE and UnInstal.Exe, by which a script
// or a deployment tool tells how a run ended. The README lists them; the
// values never change meaning.
#pragma once

// How an installation ended. 0 only when it finished (also with a step
// named in the final prompt, or a restart declined).
enum SetupExitCode : int {
  SetupInstalled = 0,
  // Nothing was installed and no stage ran: the Setup program's own file is
  // damaged, another installation or a removal runs, or a template is missing.
  SetupCouldNotStart = 1,
  // The user stopped it (Exit confirmed, the licence declined, Cancel at a
  // disk prompt); what the run had written was taken back.
  SetupCancelled = 2,
  // An error stopped it (a damaged disk or archive, a full disk, a file
  // that could not be written); what the run had written was taken back.
  SetupFailed = 3,
};

// How a removal ended.
enum UninstallExitCode : int {
  // Removed (some of it, possibly, at the next start of Windows).
  UninstallRemoved = 0,
  // Nothing was changed: another installation or removal runs, or the
  // uninstaller's own list of the product's files cannot be read.
  UninstallCouldNotStart = 1,
  // No at the first question: nothing was changed.
  UninstallCancelled = 2,
  // Removed, but files that could not be removed, or that changed since the
  // installation, were left (named in the final box).
  UninstallFilesLeft = 3,
  // The product is not installed in the uninstaller's folder: nothing was changed.
  UninstallNotInstalled = 4,
};
