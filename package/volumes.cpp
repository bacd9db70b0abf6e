#include "package/volumes.h"

#include <string>

#include "package/catalog.h"
#include "package/confirm_exit.h"
#include "package/lzh_unpack.h"
#include "package/pump.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/state.h"
#include "ui/meter.h"

namespace {


// Bytes copied over all volumes so far.
int32_t BytesCopied = 0;

void Report(HWND dialog, const std::string& text) {
  MessageBoxA(dialog, text.c_str(), SetupConfig.ProductName.c_str(), MB_OK);
  ContinueFlag = 0;
}

std::string VolumeExtension(int k) { return ".00" + std::to_string(k); }
static_assert(MaxVolumes <= 9, "volume extensions have one digit after .00");

// Copies the volume to the archive block by block while ContinueFlag is 1.
// From volume 2 on the meter is not drawn above 100 %.
void CopyVolume(HWND dialog, HANDLE volume, const std::string& volumePath, HANDLE archive,
                const std::string& archivePath, bool boundTo100) {
  uint8_t block[VolumeCopyBlock];
  while (ContinueFlag == 1) {
    const int got = FileRead(volume, block, VolumeCopyBlock);
    if (got < 0) {
      Report(dialog, "The file " + volumePath + " cannot be read.");
      return;
    }
    if (got == 0) return;
    if (FileWrite(archive, block, static_cast<uint32_t>(got)) != got) {
      Report(dialog, "The file " + archivePath + " cannot be written.");
      return;
    }
    BytesCopied += got;
    MeterUpdate(BytesCopied, ExpectedArchiveSize, boundTo100);
    // One look into the queue per block costs little next to the block's
    // copy, and hears Cancel right after the block in hand.
    PumpMessages();
  }
}

// Asks for disk k until a file exists at `path` or the user gives up.
void WaitForDisk(HWND dialog, int k, const std::string& path) {
  const std::string prompt = "Please Insert Disk number " + std::to_string(k);
  while (!FileExists(path) && ContinueFlag == 1) {
    const int answer = MessageBoxA(dialog, prompt.c_str(), SetupConfig.ProductName.c_str(), MB_OKCANCEL);
    if (FileExists(path)) break;
    if (answer == IDOK) {
      MessageBoxA(dialog, SetupConfig.MsgWrongDisk.c_str(), "", MB_OK);
    } else {
      ContinueFlag = 0;
    }
  }
}

void Work(HWND dialog) {
  const CatalogStatus catalog = ReadCatalog();
  if (!catalog.Ok()) {
    Report(dialog, "The installation files are damaged and cannot be installed.\r\n" + catalog.reason);
    return;
  }
  const std::string firstPath = JoinPath(SourceDir, SetupConfig.FirstVolumeName);
  ScopedHandle volume(FileOpen(firstPath, GENERIC_READ, FILE_SHARE_READ));
  // The archive is created, and an old one emptied, before volume 1 is
  // looked at: a leftover archive never survives into this run.
  const std::string archivePath = JoinPath(DestinationDir, SetupConfig.ArchiveName);
  ScopedHandle archive(FileCreate(archivePath));
  if (archive) ArchiveCreatedByRun = true;
  if (!volume) {
    Report(dialog, "The file " + firstPath + " cannot be opened.");
    return;
  }
  if (!archive) {
    Report(dialog, "The file " + archivePath + " cannot be created.");
    return;
  }
  BytesCopied = 0;
  LastPercent = -1;
  CopyVolume(dialog, volume.get(), firstPath, archive.get(), archivePath, false);
  volume.reset();
  for (int k = 2; k <= MaxVolumes && k <= SetupConfig.DiskCount && ContinueFlag == 1; ++k) {
    SetupConfig.FirstVolumeName = ChangeExtension(SetupConfig.FirstVolumeName, VolumeExtension(k));
    const std::string path = JoinPath(SourceDir, SetupConfig.FirstVolumeName);
    WaitForDisk(dialog, k, path);
    if (ContinueFlag != 1) break;
    volume.reset(FileOpen(path, GENERIC_READ, FILE_SHARE_READ));
    if (!volume) {
      Report(dialog, "The file " + path + " cannot be opened.");
      break;
    }
    CopyVolume(dialog, volume.get(), path, archive.get(), archivePath, true);
    volume.reset();
  }
}

}  // namespace

INT_PTR CALLBACK VolumesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Please Stand By...");
      MeterAttach(dialog, MeterSlot::Volumes);
      SetFocus(GetDlgItem(dialog, IDCANCEL));
      PostMessageA(dialog, StartWork, 0, 0);
      return 0;
    case StartWork:
      Work(dialog);
      MeterDetach(dialog, MeterSlot::Volumes);
      EndDialog(dialog, ContinueFlag);
      return 1;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      if (LOWORD(wParam) == IDCANCEL) ConfirmExit();
      return 0;
    case WM_DESTROY:
      ContinueFlag = 0;
      return 0;
  }
  return 0;
}
