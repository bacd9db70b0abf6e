#include "setup/config.h"

#include "setup/paths.h"
#include "setup/product_identity.h"

SetupConfigRecord InitialSetupConfig() {
  SetupConfigRecord c;
  c.GradientTopColor = 0x00FF0000;  // blue
  c.GradientBottomColor = 0x00000000;
  c.TitleColor = 0x0000FFFF;  // yellow
  c.DiskCount = 5;
  c.ShortcutName = "Quelmar!";
  c.ProductName = QM_PRODUCT_NAME;
  c.Publisher = QM_PUBLISHER;
  c.Version = QM_VERSION_TEXT;
  c.MainExeName = "Quelmr.Exe";
  c.FirstVolumeName = "Quelmr.001";
  c.ArchiveName = "Quelmar._BV";
  c.DefaultDestination = "C:\\Program Files\\Quelmar";
  c.FooterText = QM_COPYRIGHT;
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
  return ChangeExtension(SetupConfig.FirstVolumeName, ".00" + std::to_string(k));
}
