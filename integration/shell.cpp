#include <optional>

#include "integration/completion_steps.h"
#include "qm_product.h"
#include "integration/path_forms.h"
#include "platform/os_version.h"
#include "platform/regini.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/ini_change.h"
#include "setup/rename_list.h"
#include "setup/run_files.h"
#include "setup/state.h"

namespace {

const char WindowsNtKey[] = "Software\\microsoft\\windows nt\\currentversion";
const char WinlogonSection[] = "Winlogon";
const char ShellValue[] = "Shell";
// The main executable by the fixed names of the two shell entries
// (ShellProgramName, and the same name as the 95 family's entry spells it).
const char* const NtShellExe = ShellProgramName;
const char IniShellExe[] = QM_ShellProgramIniName;
// The 95 family's settings file and its entry.
const char SystemIni[] = "SYSTEM.INI";
const char IniSection[] = "Boot";
const char IniKey[] = "Shell";
// The shell entry is read through a buffer of the system's path length.
constexpr DWORD IniValueBufferSize = 256;

}  // namespace

std::string SystemIniPath() { return JoinPath(WindowsDir, SystemIni); }

std::string NtShellCommand() { return CommandLineNaming(JoinPath(DestinationDir, NtShellExe)); }

std::string IniShellCommand() {
  const std::string exe = JoinPath(DestinationDir, IniShellExe);
  return ShortForm(exe);
}

// Winlogon reads its values in the registry's native view: a 32-bit program
// on 64-bit Windows would otherwise write them where only 32-bit programs
// see them.
std::string ReadWinlogonValue(const std::string& name) {
  TRegIniFile registry(WindowsNtKey);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.UseNativeView();
  if (!registry.OpenKey(WindowsNtKey, false)) return "";
  return registry.ReadString(WinlogonSection, name, "");
}

void WriteWinlogonValue(const std::string& name, const std::string& value) {
  TRegIniFile registry(WindowsNtKey);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.UseNativeView();
  registry.OpenKey(WindowsNtKey, true);
  registry.WriteString(WinlogonSection, name, value);
}

bool DeleteWinlogonValue(const std::string& name) {
  TRegIniFile registry(WindowsNtKey);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  registry.UseNativeView();
  if (!registry.OpenKey(WindowsNtKey, false)) return true;  // no key, no value
  return registry.DeleteValue(WinlogonSection, name);
}

std::string ReadNtShell() { return ReadWinlogonValue(ShellValue); }

// Without the rights to write there, the Windows shell stays as it was.
void WriteNtShell(const std::string& value) { WriteWinlogonValue(ShellValue, value); }

std::string ReadIniShell() {
  char value[IniValueBufferSize] = {};
  GetPrivateProfileStringA(IniSection, IniKey, "", value, IniValueBufferSize, SystemIniPath().c_str());
  return value;
}

bool WriteIniShell(const std::string& value) {
  const std::string copy = ClaimTemporary(WindowsDir);
  return !copy.empty() && ChangeIniWhole(SystemIniPath(), copy, IniSection, IniKey, value.c_str());
}

std::string ShellProgramPath() { return JoinPath(DestinationDir, IsNtFamily(OsVersion) ? NtShellExe : IniShellExe); }

// A shell that names a missing program leaves the user without a desktop at
// the next logon. The 95 family reads the shell from SYSTEM.INI, by a path
// without blanks.
void InstallShell(StepFailures& failed) {
  const std::string notMade = SetupConfig.ProductName + " was not made the Windows shell, because ";
  const std::string program = ShellProgramPath();
  const std::optional<std::string> pending = PendingSourceFor(program);
  if (!FileExists(program) && !(pending && FileExists(*pending))) {
    failed.push_back(notMade + program + " is not installed.");
    return;
  }
  // The shell found is kept in the record for the removal to put back,
  // unless it is the product's already (an earlier installation's, whose
  // record keeps what was there before it).
  const auto keepFound = [](const std::string& found) {
    if (!found.empty() && !CommandNamesFileCalled(found, ShellProgramName)) {
      RecordPreviousValue(DestinationDir, PreviousShell, found);
    }
  };
  bool written = false;
  if (IsNtFamily(OsVersion)) {
    const std::string command = NtShellCommand();
    keepFound(ReadNtShell());
    WriteNtShell(command);
    written = ReadNtShell() == command;
  } else {
    const std::string command = IniShellCommand();
    keepFound(ReadIniShell());
    WriteIniShell(command);
    written = ReadIniShell() == command;
  }
  // Without the rights to write there, the Windows shell stays as it was.
  if (!written) failed.push_back(notMade + "the system refused the change.");
}
