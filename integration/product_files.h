// The product files that the completion takes out of the destination by
// fixed names, whatever MainExeName says: the uninstall entry names the
// uninstaller, the NT family gets the driver, the Task Manager option copies
// the Task Manager and schedules the registry script, and the shell option
// names the shell program. mkdist warns when a product lacks one of them.
// Plain names from the product description, no platform.
#pragma once

#include "qm_product.h"

constexpr const char* UninstallerName = "UnInstal.Exe";
constexpr const char* DriverName = QM_DriverName;
constexpr const char* TaskManagerName = QM_TaskManagerName;
constexpr const char* RegistryScriptName = QM_RegistryScriptName;
constexpr const char* ShellProgramName = QM_ShellProgramName;
