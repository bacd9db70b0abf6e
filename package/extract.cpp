#include "package/extract.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "package/byte_streams.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/file_check.h"
#include "package/long_stage.h"
#include "package/lzh_unpack.h"
#include "package/pump.h"
#include "package/split_image.h"
#include "platform/raise.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/file_failure.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/rename_list.h"
#include "setup/run_files.h"
#include "setup/state.h"

namespace {

// The unpacked image is written under a temporary name in the destination
// and takes the main executable's name only once it is complete.
std::string ImageTemporary;

// Where the main executable goes, under its current name.
std::string MainExePath() { return JoinPath(DestinationDir, SetupConfig.MainExeName); }

void CloseHandles() {
  DecoderStreams->archive.reset();
  DecoderStreams->image.reset();
}

// The stage's preparation and its finish, which runs on every way out of the
// work, also when a raised error ends it early: the files are closed and the
// default open mode is restored.
class WorkScope {
 public:
  WorkScope() : savedMode_(FileMode) {
    FileMode = FileModeReadOnly;
    CloseHandles();
  }
  ~WorkScope() {
    CloseHandles();
    FileMode = savedMode_;
  }
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;

 private:
  int savedMode_;
};

// What an interrupted run left, as the record lists it, in every folder it
// names a temporary in: those this stage writes to, and a program group's,
// where the next stage writes its shortcut (the list is forgotten at this
// run's end, so nothing listed may stay behind).
void RemoveEarlierTemporaries() {
  std::vector<std::string> folders;
  for (const std::string& path : RecordedTemporaries(DestinationDir)) {
    const std::string folder = ExtractFilePath(path);
    const bool known = std::any_of(folders.begin(), folders.end(),
                                   [&](const std::string& f) { return UpperCase(f) == UpperCase(folder); });
    if (!known) folders.push_back(folder);
  }
  for (const std::string& dir : folders) RemoveLeftTemporaries(dir);
}

// Creates the unpacked image under a temporary name. False (and
// ContinueFlag 0) when it cannot be created.
bool CreateImage() {
  ImageTemporary = ClaimTemporary(DestinationDir);
  ScopedHandle& image = DecoderStreams->image;
  if (!ImageTemporary.empty()) image.reset(FileCreate(ImageTemporary));
  if (!image) {
    ContinueFlag = 0;
    return false;
  }
  return true;
}

void ShowError(const std::string& text) { MessageBoxA(nullptr, text.c_str(), "Error", MB_OK); }

std::string UnableToInstall() { return UnableToInstallText(); }

std::string CannotWrite(const std::string& path) {
  return UnableToInstall() + "\r\nThe file " + path + " cannot be written.";
}

// Decodes the archive into the image, then closes both and deletes the
// archive (after a stop, one that this run made is left to the termination
// clean-up). False when nothing is to be split: the archive is missing or
// cannot be opened (both reported), or the decoding was cancelled; also at
// once, with nothing more done, when the decoder raised its error.
bool DecodeArchive() {
  ByteStreams& streams = *DecoderStreams;
  RestartByteStreams(streams);
  const std::string archivePath = JoinPath(DestinationDir, SetupConfig.ArchiveName);
  const std::string failure = UnableToInstall();
  if (!FileExists(archivePath)) {
    ShowError(failure);
    ContinueFlag = 0;
    CloseHandles();
    return false;
  }
  streams.archive.reset(FileOpen(archivePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!streams.archive) {
    // Splitting an image that holds nothing would empty the product's files.
    ShowError(failure + "\r\nThe file " + archivePath + " cannot be opened.");
    ContinueFlag = 0;
    CloseHandles();
    return false;
  }
  StartPumpClock();
  StartStreamChecks(streams);
  // The block states the archive's end: a code stream that needs more than
  // it holds has run out.
  const std::optional<LzhStatus> decoded = LzhUnpack(TotalUnpackedSize, DecoderStreamIo(), LzhInputEnd::Ends);
  if (!decoded) return false;
  if (*decoded == LzhStatus::RanOut) streams.failure = StreamFailure::ArchiveShort;
  if (streams.failure == StreamFailure::None) {
    uint16_t unused = 0;
    if (ByteSink(&streams, nullptr, 0, unused) && !UnpackedStreamMatches(streams)) {
      ShowError(UnpackedMismatchText());
      ContinueFlag = 0;
    }
  }
  switch (streams.failure) {
    case StreamFailure::None:
    case StreamFailure::Cancelled:
      break;
    case StreamFailure::ReadFailed:
    case StreamFailure::ArchiveShort:
      // The decoder stopped as soon as the archive ran out: no flush, no split.
      ShowError(ShortArchiveText());
      ContinueFlag = 0;
      break;
    case StreamFailure::WriteFailed:
      ShowError(CannotWrite(MainExePath()));
      ContinueFlag = 0;
      break;
  }
  streams.archive.reset();
  // A stopped run goes on to the termination clean-up, which deletes the
  // archive that this run made once the stage has ended: deleting a large
  // file takes a good part of a second, and a stage that was stopped is to
  // end at once.
  if (ContinueFlag != 0 || !ArchiveCreatedByRun) DeleteFileA(archivePath.c_str());
  CloseHandles();
  return ContinueFlag != 0;
}

// Gives the complete image the main executable's name. An earlier main
// executable is never overwritten: the new one goes beside it under the
// ".$$$" name (MainExeName changes to it), to replace it at the next start
// of Windows; its rename line is a checked write: when it was not written,
// EInOutError naming the rename list is raised (the last thing the stage
// does).
void PlaceImage() {
  const Placed placed = PlaceFile(ImageTemporary, MainExePath(), true);
  if (placed.how == Placed::Failed) {
    ShowError(CannotWrite(MainExePath()));
    ContinueFlag = 0;
    return;
  }
  SetupConfig.MainExeName = placed.path.substr(ExtractFilePath(placed.path).size());
  // No CRC of the catalogue states the main executable's bytes: the record
  // does, from the moment it is in place, so that a later run and the
  // removal know it for the product's.
  if (const auto digest = DigestOfFile(placed.path)) RecordMainExecutable(DestinationDir, digest->crc, digest->size);
  if (placed.how == Placed::StandIn && !placed.scheduled) {
    Raise(EInOutError(IoDiskWriteError, "I/O error " + std::to_string(IoDiskWriteError), RenameListPath()));
  }
}

// Splits the image and cuts it to the main executable. The image is the
// main executable to be, so a file error on it names that file, the one the
// user knows, and not its temporary name. The split's result (SplitImage).
SplitFailure SplitAndCutImage() {
  const SplitFailure failed = SplitImage(ImageTemporary);
  if (failed.kind == SplitFailure::NotOpened) RenameEscapedFile(ImageTemporary, MainExePath());
  if (failed.kind == SplitFailure::None) CutImage(ImageTemporary);
  return failed;
}

void Work(HWND) {
  {
    WorkScope scope;
    RemoveEarlierTemporaries();
    if (CreateImage() && DecodeArchive()) {
      const SplitFailure failed = SplitAndCutImage();
      if (failed.kind == SplitFailure::None) {
        ReleaseCatalog();
        PlaceImage();
      } else if (failed.kind != SplitFailure::NotOpened) {  // that one is raised: nothing more is shown
        ShowError(failed.kind == SplitFailure::CrcMismatch ? FileMismatchText(failed.target)
                                                           : CannotWrite(failed.target));
        ContinueFlag = 0;
      }
    }
  }
}

}  // namespace

INT_PTR CALLBACK ExtractDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return LongStageMessage(dialog, message, wParam, MeterSlot::Extract, Work);
}

void ResetExtractStage() { ImageTemporary.clear(); }
