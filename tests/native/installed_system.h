// Where the simulated system keeps what an installation of the product writes,
// for the tests that install and remove it: the Programs folder of the
// simulated Start menu and the registry keys (under HKEY_LOCAL_MACHINE) of
// the uninstall entry and of the Windows shell.
#pragma once

#include "qm_product.h"

const char* const kPrograms = "C:\\WINDOWS\\Start Menu\\Programs";
const char* const kUninstallKey = "Software\\microsoft\\windows\\currentversion\\uninstall\\" QM_ProductName;
const char* const kWinlogonKey = "Software\\microsoft\\windows nt\\currentversion\\Winlogon";
