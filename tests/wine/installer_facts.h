// What the Wine scenarios look for after an installation: the registry keys
// the installer writes (as `reg query` names them), the folders and captions
// the installer shows, the texts of its final prompts and of the
// uninstaller's (escaped as the driver's scripts write them), and the
// driver's steps that decline or take the program group and the desktop
// options. Every product name comes from the description (qm_product.h).
#pragma once

#include <string>

#include "qm_product.h"
#include "setup/paths.h"
#include "tests/wine/wine_harness.h"

namespace installer {

const std::string ProductName = QM_ProductName;
// A text of the description with its line ends written as the driver prints
// and compares them: a backslash and r, a backslash and n.
inline std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}
// The caption of the question whether to leave the installer.
const std::string ExitCaption = "Exit " + ProductName;
// The default destination's folder as the destination dialog shows it (upper
// case); the destination offered where the Program Files folder is
// `programFiles` (both folders joined, as the dialog shows them) and where it
// is C:\Program Files; and the same folder in the root of drive C: (the
// destination most scenarios type: short, without blanks).
const std::string DestinationFolder = Upper(QM_DefaultDestinationFolder);
inline std::string DestinationUnder(const std::string& programFiles) {
  return Upper(programFiles + "\\" + QM_DefaultDestinationFolder);
}
const std::string OfferedDestination = DestinationUnder("C:\\Program Files");
const std::string RootDestination = "C:\\" + DestinationFolder;
// The file name of archive volume k of the distribution: the installer's
// own rule (VolumeFileName) for the description's first volume.
inline std::string VolumeName(int k) { return VolumeFileName(QM_FirstVolumeName, k); }
// The driver's lines that insert disk `n` while the installer's prompt for
// it is shown: wait for the prompt (up to `waitMs` milliseconds; the
// driver's own wait when 0), copy the disk's volume in, then OK.
inline std::string InsertDisk(int n, int waitMs = 0) {
  const std::string k = std::to_string(n);
  const std::string wait = waitMs > 0 ? " " + std::to_string(waitMs) : "";
  return "wait \"" + ProductName + "\"" + wait + "\n"
         "copy ${DISKS}\\DISK" + k + "\\" + VolumeName(n) + " ${SRC}\\" + VolumeName(n) + "\n"
         "box \"" + ProductName + "\" IDOK \"Please Insert Disk number " + k + "\"\n";
}
// The same for the disks 2 to `last` (by default the description's disk
// count), one after the other.
inline std::string InsertDisks(int waitMs = 0, int last = QM_DiskCount) {
  std::string lines;
  for (int disk = 2; disk <= last; ++disk) lines += InsertDisk(disk, waitMs);
  return lines;
}
// Windows' own Task Manager, which the Task Manager option replaces on the
// 95 family: a name of the system's, whatever the product's is.
const std::string SystemTaskManagerName = "TaskMan.Exe";
const std::string SystemTaskManagerFile = "C:\\windows\\" + SystemTaskManagerName;
// The name under which a product file `name` in use waits beside itself for
// the restart: its extension made .$$$.
inline std::string WaitingName(const std::string& name) { return fs::path(name).replace_extension(".$$$").string(); }
// The program group folder inside the Start menu's Programs folder
// `programs`, and the product's shortcut in it.
inline std::string GroupFolder(const std::string& programs) {
  return programs + "\\" QM_MakerFolder "\\" QM_ShortcutName;
}
inline std::string ShortcutFile(const std::string& programs) {
  return GroupFolder(programs) + "\\" QM_ShortcutName ".LNK";
}
const std::string UninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" QM_ProductName;
const std::string WinlogonKey = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
// The same keys as a 32-bit program on 64-bit Windows sees them.
const std::string Wow64UninstallKey =
    "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" QM_ProductName;
const std::string Wow64WinlogonKey = "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const std::string MakerKey = "HKCU\\" QM_MakerRegistryKey;
const std::string GroupKey = MakerKey + "\\" QM_ShortcutName;
const std::string DestinationKey = MakerKey + "\\" QM_DestinationSubkey;
const std::string ShellFoldersKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

const std::string RestartText = ProductName + " had been successfully installed\\r\\n\\r\\nThe system should be rebooted for the " +
                                ProductName + " changes to take effect.\\r\\n\\r\\nReboot Windows?";
const std::string RunText = "Do you wish to run " + ProductName + "?";
const std::string ShortText = ProductName + " has been successfully installed.\\r\\n\\r\\nDo you wish to run " + ProductName + "?";
// The box of an installer whose own file is damaged.
const std::string DamagedInstallerText = "The " + ProductName +
                                         " Setup program is damaged and cannot be used.\\r\\nPlease obtain a new copy "
                                         "of the installation disks.";
// The uninstaller's question before it removes anything, and its offer of a
// restart at the end.
const std::string RemovalConfirmText = "This will remove " + ProductName +
                                       " and restore the Windows desktop.\\r\\n\\r\\nDo you wish to remove " +
                                       ProductName + "?";
const std::string RemovalRestartText =
    "The system should be rebooted for the removal of " + ProductName + " to take effect.\\r\\n\\r\\nReboot Windows?";

// From the program group dialog to the last prompt: no shortcut, no desktop
// options, the product not started.
const std::string DeclineGroupAndOptions =
    "wait \"Program Group\" 180000\n"
    "click \"Program Group\" 2\n"
    "click \"Windows Interface\" 2\n"
    "box \"" + ProductName + "\" IDNO\n";
// The same, and the installer then ends with 0.
const std::string DeclineGroupAndOptionsToTheEnd = DeclineGroupAndOptions + "waitexit 30000 0\n";

// GROUP accepted as offered (checked against `group`, given literally in
// single quotes: "\r" in a path such as C:\users\root is no escape), both
// options ticked, the restart declined, and the product started or not.
inline std::string BothOptions(const std::string& group, bool runProduct) {
  return "wait \"Program Group\" 600000\n"
         "text \"Program Group\" 102 '" + group + "'\n"
         "click \"Program Group\" 1\n"
         "wait \"Windows Interface\"\n"
         "check \"Windows Interface\" 103\n"
         "check \"Windows Interface\" 104\n"
         "click \"Windows Interface\" 1\n"
         "box \"" + ProductName + "\" IDNO \"" + RestartText + "\"\n"
         "box \"" + ProductName + "\" " + (runProduct ? "IDYES" : "IDNO") + " \"" + RunText + "\"\n"
         "waitexit 30000 0\n";
}

}  // namespace installer
