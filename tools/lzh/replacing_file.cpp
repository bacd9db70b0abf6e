/*
 * Creates a uniquely named sibling of the target, collects the data in it and swaps it in with a
 * rename. The calls run in order: constructor, any number of writes, one commit. The destructor
 * reads the descriptor and the committed flag to decide what is left to close or delete.
 */
#include "tools/lzh/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Permissions for the new file: the target's when it exists, else those a
// plain creation would give.
mode_t TargetMode(const std::string& target) {
  struct stat st{};
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
  // "a/b.txt" splits into "a/" and "b.txt"; staying in that folder keeps the later rename within
  // one file system.
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) throw std::runtime_error("'" + target + "' names a folder, not a file");
  std::vector<char> pattern(folder.begin(), folder.end());
  const std::string tail = "." + name + ".XXXXXX";
  pattern.insert(pattern.end(), tail.begin(), tail.end());
  // mkstemp overwrites the X's in place, so it needs a writable, terminated buffer.
  pattern.push_back('\0');
  fd_ = mkstemp(pattern.data());
  if (fd_ < 0) Fail("cannot create a file beside");
  temporary_ = pattern.data();
  if (fchmod(fd_, TargetMode(target)) != 0) Fail("cannot set the permissions of a file beside");
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void ReplacingFile::Fail(const std::string& what) const {
  throw std::runtime_error(what + " '" + target_ + "': " + std::strerror(errno));
}

void ReplacingFile::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return sets no errno, and the message is built from errno.
      if (n == 0) errno = ENOSPC;
      Fail("cannot write");
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void ReplacingFile::Commit() {
  if (fsync(fd_) != 0) Fail("cannot write");
  const int fd = fd_;
  // Cleared before closing, so that the destructor cannot close the descriptor again if close
  // fails.
  fd_ = -1;
  if (close(fd) != 0) Fail("cannot write");
  if (rename(temporary_.c_str(), target_.c_str()) != 0) Fail("cannot replace");
  committed_ = true;
}
