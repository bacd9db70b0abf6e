// The build-time settings of this installer build: the product's names,
// maker and version, file names, colours and message texts. One
// process-wide instance. The name, maker, version and copyright come from
// setup/product_identity.h, which the programs' version resources share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win.h"
#include "qm_product.h"

struct SetupConfigRecord {
  COLORREF GradientTopColor;
  COLORREF GradientBottomColor;
  COLORREF TitleColor;
  int32_t DiskCount;
  std::string ShortcutName;        // rewritten by the GROUP stage to the shortcut's full path
  std::string ProductName;
  std::string Publisher;           // the maker, as the version resources name it
  std::string Version;             // the product's version, "1.0.0.0" (the version resources')
  std::string MainExeName;         // switched to the ".$$$" form by the extraction, back by RunProduct
  std::string FirstVolumeName;     // extension advanced by the volume stage
  std::string ArchiveName;
  std::string DefaultDestination;  // replaced by the MAIN stage from the registry
  std::string FooterText;
  std::string TitleText;
  std::string MsgConfirmExit;
  std::string MsgTerminated;
  std::string MsgWrongDisk;
  std::string MsgInstalled;
};

// The maker's registry key under HKEY_CURRENT_USER: the product's earlier
// destination (DestinationSubkey \ RegDir) and its program group
// (ShortcutName \ LNKDir). From the product description.
constexpr const char* MakerRegistryKey = QM_MakerRegistryKey;

// The record with its initial values.
SetupConfigRecord InitialSetupConfig();

// The process-wide instance; holds InitialSetupConfig() at process start.
extern SetupConfigRecord SetupConfig;

// The file name of archive volume k (1 to 9) in SetupConfig:
// VolumeFileName(FirstVolumeName, k).
std::string VolumeName(int k);
