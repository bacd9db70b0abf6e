#include "setup/ini_change.h"

#include "platform/os_version.h"
#include "platform/rtl.h"
#include "platform/win.h"
#include "setup/place_file.h"

bool ChangeIniWhole(const std::string& path, const std::string& copy, const char* section, const char* key,
                    const char* value) {
  const bool copied = !FileExists(path) || CopyFileA(path.c_str(), copy.c_str(), FALSE);
  const bool changed = copied && WritePrivateProfileStringA(section, key, value, copy.c_str());
  if (changed && IsNtFamily()) {
    if (MoveOver(copy, path)) return true;
  } else if (changed) {
    // The 95 family has no move that replaces a file: taking the copy's
    // name would delete the file first, and a stop in between would leave
    // none. The copy has shown that the changed file fits; its room is given
    // back and the system makes the same change in place.
    DeleteFileA(copy.c_str());
    return WritePrivateProfileStringA(section, key, value, path.c_str()) != FALSE;
  }
  DeleteFileA(copy.c_str());
  return false;
}
