/*
 * Supplies the installer's starting settings and the names of its archive volumes. SetupConfig is
 * changed during the run, so InitialSetupConfig is the source of the untouched values, while
 * VolumeName follows whatever FirstVolumeName holds when it is called.
 */
#include "setup/config.h"

#include "setup/paths.h"

SetupConfigRecord InitialSetupConfig() {
  SetupConfigRecord c;
  // A COLORREF keeps red in its lowest byte and blue in its third, so 0x0000FFFF below is red plus
  // green.
  c.GradientTopColor = 0x00FF0000;  // blue
  c.GradientBottomColor = 0x00000000;
  c.TitleColor = 0x0000FFFF;  // yellow
  c.DiskCount = 5;
  c.ShortcutName = "Quelmar!";
  c.ProductName = "Quelmar!";
  c.MainExeName = "Quelmr.Exe";
  c.FirstVolumeName = "Quelmr.001";
  c.ArchiveName = "Quelmar._BV";
  c.DefaultDestination = "C:\\Program Files\\Quelmar";
  c.FooterText = "Copyright \xA9 1997-1999 Brevanto Software";
  c.TitleText = "Quelmar! Installation";
  c.MsgConfirmExit = "Do you really want to terminate the Setup program?";
  c.MsgTerminated = "The Installation process has been terminated.";
  c.MsgWrongDisk = "This is not the appropriate disk.\r\nPlease insert the correct disk and Press Enter";
  c.MsgInstalled = "Quelmar! has been successfully installed.\r\n\r\nDo you wish to run ";
  return c;
}

SetupConfigRecord SetupConfig = InitialSetupConfig();

std::string VolumeName(int k) {
  if (k == 1) return SetupConfig.FirstVolumeName;
  // For k = 2, "Quelmr.001" gives "Quelmr.002". The fixed zeros suit one digit only: 10 would give
  // ".0010".
  return ChangeExtension(SetupConfig.FirstVolumeName, ".00" + std::to_string(k));
}
