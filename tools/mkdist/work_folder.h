// The folder in which mkdist makes a distribution before it takes the
// output's place, and what keeps such folders from being left behind: a run
// stopped by SIGINT, SIGTERM or SIGHUP removes its own, and a later run for
// the same output removes one that a killed run left.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace packer {

// A run stopped by a signal while its work folder existed. By the time this
// reaches the caller the folder is gone; the caller then ends the process by
// the same signal (Signal()), as the signal would have.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal);
  int Signal() const { return signal_; }

 private:
  int signal_;
};

// Throws Interrupted when SIGINT, SIGTERM or SIGHUP came while a WorkFolder
// exists. The steps that write or read the work folder call it between
// pieces of their work; before a work folder exists the signals keep their
// usual effect, since there is nothing to remove.
void StopIfInterrupted();

// The name of the marker file in every work folder: a regular file whose
// first line is "mkdist work folder", locked (flock) by its run while it lives.
constexpr const char* WorkMarkerName = "mkdist.lock";

// A new folder beside `output`, ".<output's name>.mkdist-<pid>-<n>", with
// its marker file. While the owner lives, SIGINT, SIGTERM and SIGHUP stop the
// run at the next StopIfInterrupted instead of killing it at once; when it
// ends (on every way out) the folder goes with whatever it holds, and the
// signals' earlier handling comes back. Throws PackError when the folder or
// its marker cannot be made.
class WorkFolder {
 public:
  explicit WorkFolder(const std::filesystem::path& output);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Where the distribution is made: Path() / "new".
  std::filesystem::path Made() const { return path_ / "new"; }
  // Moves Made() to the output. An earlier output is first moved into
  // Path() / "old", to go with the folder once the new one stands; if the
  // second move fails, it goes back. Throws PackError when a move fails.
  void PutInPlace();

 private:
  // Removes the folder (unless it must stay) and gives the signals back.
  void Remove();

  std::filesystem::path output_;
  std::filesystem::path path_;
  int marker_ = -1;
};

// Removes every folder beside `output` that a run of mkdist for that output
// left when it was killed: named ".<output's name>.mkdist-<digits>-<digits>",
// a folder (not a link) holding the marker file, whose run has ended (its
// lock can be had). When such a folder holds the earlier output ("old": the
// run was killed between its two moves) and no output stands, the earlier
// output is first put back. Nothing else is touched. Returns the folders
// removed.
std::vector<std::filesystem::path> TidyLeftovers(const std::filesystem::path& output);

}  // namespace packer
