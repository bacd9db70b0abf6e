#include "setup/ini_change.h"

#include "platform/os_version.h"
#include "platform/rtl.h"
#include "platform/win.h"
#include "setup/place_file.h"

bool WriteIniValues(const std::string& path, const char* section, const std::vector<IniValue>& values) {
  for (const IniValue& v : values) {
    if (!WritePrivateProfileStringA(section, v.key, v.value, path.c_str())) return false;
  }
  return true;
}

bool ChangeIniWhole(const std::string& path, const std::string& copy, const char* section, const char* key,
                    const char* value) {
  return ChangeIniWhole(path, copy, section, std::vector<IniValue>{{key, value}});
}

bool ChangeIniWhole(const std::string& path, const std::string& copy, const char* section,
                    const std::vector<IniValue>& values) {
  const bool copied = !FileExists(path) || CopyFileA(path.c_str(), copy.c_str(), FALSE);
  const bool changed = copied && WriteIniValues(copy, section, values);
  if (changed && IsNtFamily()) {
    if (MoveOver(copy, path)) return true;
  } else if (changed) {
    // The 95 family has no move that replaces a file: taking the copy's
    // name would delete the file first, and a stop in between would leave
    // none. The copy has shown that the changed file fits; its room is given
    // back and the system makes the same change in place.
    DeleteFileA(copy.c_str());
    return WriteIniValues(path, section, values);
  }
  DeleteFileA(copy.c_str());
  return false;
}
