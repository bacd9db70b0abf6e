#include "setup/config.h"

#include "setup/paths.h"
#include "setup/product_identity.h"
#include "qm_product.h"

SetupConfigRecord InitialSetupConfig() {
  SetupConfigRecord c;
  c.GradientTopColor = QM_GradientTopColor;
  c.GradientBottomColor = QM_GradientBottomColor;
  c.TitleColor = QM_TitleColor;
  c.DiskCount = QM_DiskCount;
  c.ShortcutName = QM_ShortcutName;
  c.ProductName = QM_PRODUCT_NAME;
  c.Publisher = QM_PUBLISHER;
  c.Version = QM_VERSION_TEXT;
  c.MainExeName = QM_MainExeName;
  c.FirstVolumeName = QM_FirstVolumeName;
  c.ArchiveName = QM_ArchiveName;
  c.DefaultDestination = QM_DefaultDestination;
  c.FooterText = QM_COPYRIGHT;
  c.TitleText = QM_TitleText;
  c.MsgConfirmExit = QM_MsgConfirmExit;
  c.MsgTerminated = QM_MsgTerminated;
  c.MsgWrongDisk = QM_MsgWrongDisk;
  c.MsgInstalled = QM_MsgInstalled;
  return c;
}

SetupConfigRecord SetupConfig = InitialSetupConfig();

std::string VolumeName(int k) { return VolumeFileName(SetupConfig.FirstVolumeName, k); }
