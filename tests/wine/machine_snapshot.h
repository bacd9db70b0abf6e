// The whole machine as a removal must give it back: every file under C:
// with its bytes (WineTest::FilesUnderC) and the registry values that the
// installer and the uninstaller touch (the Winlogon shell and Task Manager
// values, the uninstall entry's values, the maker's values and keys), and a
// comparison of two such snapshots that names every difference.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

using Snapshot = std::map<std::string, std::string>;

class MachineSnapshotWine : public WineTest {
 protected:
  // Every file under C: and the registry values the two programs touch,
  // each under a name of its own ("reg:..." for the values).
  Snapshot Take() {
    using namespace installer;
    Snapshot snapshot = FilesUnderC();
    // Windows file names ignore case: the shell comes back as "Explorer.exe".
    snapshot["reg:Winlogon Shell"] = Upper(RegQuery(WinlogonKey, "Shell").value_or("<none>"));
    snapshot["reg:DisplayName"] = RegQuery(UninstallKey, "DisplayName").value_or("<none>");
    snapshot["reg:UnInstallString"] = RegQuery(UninstallKey, "UnInstallString").value_or("<none>");
    snapshot["reg:Winlogon Taskman"] = Upper(RegQuery(WinlogonKey, "Taskman").value_or("<none>"));
    // The entry's other values, from one listing of its key: every line
    // "    <name>    REG_<type>    <data>" but the two names read above.
    const CommandResult entry = Wine({"reg", "query", UninstallKey});
    std::istringstream lines(entry.exitCode == 0 ? entry.out : "");
    for (std::string line; std::getline(lines, line);) {
      const std::string trimmed = Trim(line);
      const size_t type = trimmed.find("    REG_");
      if (type == std::string::npos || type == 0) continue;
      const std::string name = trimmed.substr(0, type);
      if (Upper(name) == "DISPLAYNAME" || Upper(name) == "UNINSTALLSTRING") continue;
      snapshot["reg:entry " + name] = trimmed.substr(type + 4);
    }
    snapshot["reg:LNKDir"] = RegQuery(GroupKey, "LNKDir").value_or("<none>");
    snapshot["reg:RegDir"] = RegQuery(DestinationKey, "RegDir").value_or("<none>");
    snapshot["reg:maker key"] = Wine({"reg", "query", MakerKey}).exitCode == 0 ? "present" : "absent";
    snapshot["reg:uninstall key"] = Wine({"reg", "query", UninstallKey}).exitCode == 0 ? "present" : "absent";
    return snapshot;
  }

  // Every difference between the snapshots named, both ways, but for the
  // paths in `stay` (left only in `after`).
  static void ExpectSame(const Snapshot& before, Snapshot after, const std::vector<std::string>& stay) {
    for (const std::string& kept : stay) {
      EXPECT_EQ(after.count(kept), 1u) << kept << " stays";
      after.erase(kept);
    }
    for (const auto& [path, bytes] : before) {
      const auto it = after.find(path);
      if (it == after.end()) {
        ADD_FAILURE() << "gone: " << path;
      } else if (it->second != bytes) {
        ADD_FAILURE() << "changed: " << path << (path.rfind("reg:", 0) == 0 ? " = " + it->second : "");
      }
    }
    for (const auto& [path, bytes] : after) {
      if (!before.count(path)) ADD_FAILURE() << "left: " << path;
    }
  }
};
