// A 32-bit program on 64-bit Windows (WoW64).
//
// There the system shows a 32-bit program its own view of parts of the
// registry (HKEY_LOCAL_MACHINE\Software through Software\Wow6432Node) and of
// the system folder (System32 through SysWOW64), while Windows itself reads
// the native view.
#pragma once

// True when this process is a 32-bit program running on 64-bit Windows
// (IsWow64Process, looked up in kernel32 at run time: the 95 family and NT
// before XP lack it). False where the call is missing or fails, and for a
// 64-bit program.
bool RunsUnderWow64();
