// The product files that the completion takes out of the destination by
// fixed names, whatever MainExeName says: the uninstall entry names the
// uninstaller, the NT family gets the driver, the Task Manager option copies
// the Task Manager and schedules the registry script, and the shell option
// names the shell program. mkdist warns when a product lacks one of them.
// Plain names, no platform.
#pragma once

constexpr const char* UninstallerName = "UnInstal.Exe";
constexpr const char* DriverName = "CTRLQM.SYS";
constexpr const char* TaskManagerName = "TaskMan.Exe";
constexpr const char* RegistryScriptName = "Quelmr.Reg";
constexpr const char* ShellProgramName = "Quelmr.Exe";
