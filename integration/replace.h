// REPLACE and the system changes of the completion branch.
#pragma once
#include "platform/win.h"

// Dialog procedure of REPLACE ("Windows Interface"). OK sets
// ReplaceTaskManager and MakeActiveDesktop from check boxes 103 and 104 and
// ends with 1; Cancel ends with 0. Returns 0 for every message.
INT_PTR CALLBACK ReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Fills OsVersion; true on the NT family (platform id 2).
bool QueryOsVersion();
extern OSVERSIONINFOA OsVersion;

// The uninstall entry under HKEY_LOCAL_MACHINE. Errors are dropped.
void RegisterUninstall();
// Copies CTRLQM.SYS to System32\Drivers, never overwriting (NT family).
void CopyNtDriver();
// Backs up and replaces the Task Manager and schedules Quelmr.Reg.
void ReplaceTaskManagerApplet();
// Makes the product the shell (Winlogon on NT, SYSTEM.INI on the 95 family).
void InstallShell();
