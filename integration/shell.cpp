#include "integration/completion_steps.h"
#include "integration/path_forms.h"
#include "platform/regini.h"
#include "setup/paths.h"
#include "setup/state.h"

namespace {

const char WindowsNtKey[] = "Software\\microsoft\\windows nt\\currentversion";
// The main executable by the fixed names of the two shell entries.
const char NtShellExe[] = "Quelmr.Exe";
const char IniShellExe[] = "Quelmr.EXE";

// Without the rights to write there, the Windows shell stays as it was.
// Winlogon reads the value in the registry's native view: a 32-bit
// installer on 64-bit Windows would otherwise write it where only 32-bit
// programs see it.
void InstallNtShell() {
  TRegIniFile registry(WindowsNtKey);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.UseNativeView();
  registry.OpenKey(WindowsNtKey, true);
  registry.WriteString("Winlogon", "Shell", CommandLineNaming(JoinPath(DestinationDir, NtShellExe)));
}

// The 95 family reads the shell from SYSTEM.INI, by a path without blanks.
void InstallIniShell() {
  const std::string ini = JoinPath(WindowsDir, "SYSTEM.INI");
  const std::string exe = JoinPath(DestinationDir, IniShellExe);
  WritePrivateProfileStringA("Boot", "Shell", ShortPathOr(exe, exe).c_str(), ini.c_str());
}

}  // namespace

void InstallShell() {
  if (OsVersion.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    InstallNtShell();
  } else {
    InstallIniShell();
  }
}
