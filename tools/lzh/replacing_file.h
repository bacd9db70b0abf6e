// A file written under a temporary name beside its target and renamed into
// place only once it is complete, so that a failure on the way (a full disk,
// a damaged input, an exception) leaves an existing target as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ReplacingFile {
 public:
  // Creates the temporary file ".NAME.XXXXXX" in the target's folder, with
  // the target's permissions when it exists (else the usual ones for a new
  // file). Throws std::runtime_error naming the target when it cannot.
  explicit ReplacingFile(const std::string& target);
  // Removes the temporary file unless Commit() has renamed it.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Appends `size` bytes. Throws std::runtime_error naming the target when
  // the system takes fewer (a full disk) or fails.
  void Write(const uint8_t* data, size_t size);

  // Flushes the file to the disk, closes it and renames it over the target.
  // Throws std::runtime_error naming the target when any step fails; the
  // temporary file is then removed and the target left as it was.
  void Commit();

 private:
  [[noreturn]] void Fail(const std::string& what) const;

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};
