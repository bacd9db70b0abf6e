#include "setup/file_failure.h"

#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/paths.h"

namespace {

// Codes of the system that the texts tell apart.
constexpr int ErrorSharingViolation = 32;
constexpr int ErrorLockViolation = 33;
constexpr int ErrorHandleDiskFull = 39;

}  // namespace

std::string UnableToInstallText() { return SetupConfig.ProductName + " was unable to install its files."; }

std::string FolderNotFileText(const std::string& path) { return path + " is a folder, not a file."; }

std::string FileFailureText(const std::string& path, int code) {
  // Tested first because Windows reports opening a folder as a file as access denied, which would
  // mislead the user.
  if (DirectoryExists(path)) return FolderNotFileText(path);
  const std::string folder = FolderOf(path);
  // A bare file name has no folder part and goes straight on to the code.
  if (!folder.empty() && !DirectoryExists(folder)) {
    return "The folder " + folder + " does not exist.";
  }
  const std::string file = "The file " + path;
  switch (code) {
    case static_cast<int>(ERROR_FILE_NOT_FOUND):
      return file + " does not exist.";
    case ErrorSharingViolation:
    case ErrorLockViolation:
      return file + " is in use by another program.";
    case static_cast<int>(ERROR_DISK_FULL):
    case ErrorHandleDiskFull:
      return "The disk is full: the file " + path + " cannot be written.";
    case static_cast<int>(ERROR_ACCESS_DENIED):
      return "Access to the file " + path + " is denied.";
    case IoDiskWriteError:
      return file + " cannot be written.";
    default:
      return file + " cannot be read or written (error " + std::to_string(code) + ").";
  }
}
