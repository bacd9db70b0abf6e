#include "integration/shortcut.h"

#include <string>

#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/run_files.h"
#include "setup/state.h"

namespace {

// The link's file name goes to the shell as UTF-16 in a buffer of 256 units,
// of which the conversion may fill 254.
constexpr int WideNameBufferSize = 256;
constexpr int WideNameLimit = 254;
static_assert(WideNameLimit < WideNameBufferSize, "room for the terminating zero");

constexpr int ShowNormal = 1;
static_assert(ShowNormal == SW_SHOWNORMAL, "the link opens the product in a normal window");

// `name` as UTF-16 in `wide` (a buffer of WideNameBufferSize units, or none):
// the units converted, 0 when it does not fit within WideNameLimit.
int WideUnits(const std::string& name, WCHAR* wide = nullptr) {
  WCHAR scratch[WideNameBufferSize] = {};
  WCHAR* out = wide ? wide : scratch;
  const int units =
      MultiByteToWideChar(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), out, WideNameLimit);
  out[units] = 0;
  return units;
}

}  // namespace

bool CreateProductShortcut() {
  // Its result is not looked at: a failure shows in CoCreateInstance.
  const ScopedCoInit com(CoInitialize(nullptr));

  ComPtr<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              link.put_void())) ||
      !link) {
    return false;
  }
  const std::string target = JoinPath(DestinationDir, ChangeExtension(SetupConfig.MainExeName, ".Exe"));
  const std::string& workingDir = DestinationDir;
  link->SetPath(target.c_str());
  link->SetWorkingDirectory(workingDir.c_str());
  link->SetShowCmd(ShowNormal);

  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) || !file) return false;

  const std::string name = SetupConfig.ShortcutName + ".LNK";
  // A name that does not fit converts to nothing: there is no file to save to.
  if (WideUnits(name) == 0) return false;
  const std::string temporary = ClaimTemporary(ExtractFilePath(name));
  WCHAR wideName[WideNameBufferSize] = {};
  if (temporary.empty() || WideUnits(temporary, wideName) == 0) return false;
  if (FAILED(file->Save(wideName, FALSE))) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  const Placed placed = PlaceFile(temporary, name);
  return placed.how == Placed::InPlace || (placed.how == Placed::StandIn && placed.scheduled);
}
