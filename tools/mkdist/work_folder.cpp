/*
 * Makes a uniquely named, locked folder beside the output, moves the finished result into place by
 * renaming, and deletes the folder afterwards. The constructor diverts the signals to a flag
 * before it creates anything; StopIfInterrupted turns that flag into an exception, whose unwinding
 * runs the destructor and so Remove. The marker's lock links separate runs: a WorkFolder holds it
 * while it lives, and TidyLeftovers takes a lock it can get as proof that the owner is gone. The
 * signal state is shared by the whole process, so only one WorkFolder may exist at a time; a
 * second would save Catch as the earlier handler.
 */
#include "tools/mkdist/work_folder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "format/catalog_format.h"
#include "tools/mkdist/packer.h"

namespace fs = std::filesystem;

namespace packer {
namespace {

constexpr char MarkerLine[] = "mkdist work folder\n";
constexpr int Stops[] = {SIGINT, SIGTERM, SIGHUP};

// The signal that came while a work folder existed (0 when none), and
// whether the handlers are in place.
volatile sig_atomic_t Caught = 0;
bool Catching = false;
struct sigaction Earlier[sizeof Stops / sizeof Stops[0]];

// Only stores a number, since little else is allowed inside a signal handler. A later signal
// replaces an earlier one.
extern "C" void Catch(int signal) { Caught = signal; }

std::string Quoted(const fs::path& path) { return "'" + EscapedText(path.string()) + "'"; }

// The constructor and TidyLeftovers must agree on this text. For output "out/game" it is
// ".game.mkdist-", so process 812 first tries ".game.mkdist-812-0".
std::string Prefix(const fs::path& output) { return "." + output.filename().string() + ".mkdist-"; }

// True for "<digits>-<digits>".
bool IsRunSuffix(const std::string& text) {
  // The first dash must have text on both sides, and the loop then refuses a second one: "812-0"
  // passes, while "-0", "812-" and "8-1-2" fail.
  const size_t dash = text.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == text.size()) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    if (k != dash && (text[k] < '0' || text[k] > '9')) return false;
  }
  return true;
}

// Opens the marker file of `folder` when it is one: a regular file (not a
// link) that begins with the marker line. -1 otherwise.
int OpenMarker(const fs::path& folder) {
  // The caller owns the returned descriptor and must close it; TidyLeftovers also takes its lock
  // through it.
  const int fd = ::open((folder / WorkMarkerName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  char head[sizeof MarkerLine - 1] = {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::read(fd, head, sizeof head) != sizeof head ||
      std::memcmp(head, MarkerLine, sizeof head) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void StartCatching() {
  // Cleared before the handlers go in, so a signal that stopped an earlier folder's run cannot
  // stop this one.
  Caught = 0;
  struct sigaction action {};
  action.sa_handler = Catch;
  sigemptyset(&action.sa_mask);
  // Lets restartable system calls resume after a signal instead of failing with EINTR; the stop
  // then comes at the next StopIfInterrupted.
  action.sa_flags = SA_RESTART;
  for (size_t k = 0; k < sizeof Stops / sizeof Stops[0]; ++k) sigaction(Stops[k], &action, &Earlier[k]);
  Catching = true;
}

void StopCatching() {
  Catching = false;
  for (size_t k = 0; k < sizeof Stops / sizeof Stops[0]; ++k) sigaction(Stops[k], &Earlier[k], nullptr);
}

}  // namespace

Interrupted::Interrupted(int signal)
    : std::runtime_error(std::string("interrupted by ") + (signal == SIGINT    ? "SIGINT"
                                                           : signal == SIGTERM ? "SIGTERM"
                                                                               : "SIGHUP") +
                         "; nothing was written"),
      signal_(signal) {}

void StopIfInterrupted() {
  // Caught keeps its value after StopCatching, so Catching is tested too.
  if (Catching && Caught != 0) throw Interrupted(Caught);
}

WorkFolder::WorkFolder(const fs::path& output) : output_(output) {
  // Caught from before the folder exists, so that no signal leaves it behind.
  StartCatching();
  std::error_code ec;
  for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
    const fs::path candidate =
        output.parent_path() / (Prefix(output) + std::to_string(getpid()) + "-" + std::to_string(attempt));
    // False without an error means that a directory of this name already exists, and the next
    // number is tried.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
    } else if (ec) {
      // A constructor that throws does not get its destructor run, so each failure here has to
      // clean up itself.
      Remove();
      throw PackError("cannot create a folder beside " + Quoted(output) + ": " + ec.message());
    }
  }
  if (path_.empty()) {
    Remove();
    throw PackError("cannot find a free name for a folder beside " + Quoted(output));
  }
  const fs::path marker = path_ / WorkMarkerName;
  marker_ = ::open(marker.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // The lock comes before the marker line: a folder whose marker OpenMarker accepts has therefore
  // already been locked by its owner.
  const bool marked = marker_ >= 0 && ::flock(marker_, LOCK_EX | LOCK_NB) == 0 &&
                      ::write(marker_, MarkerLine, sizeof MarkerLine - 1) == sizeof MarkerLine - 1;
  if (!marked) {
    // Read before Remove, whose system calls may change errno.
    const std::string why = std::strerror(errno);
    Remove();
    throw PackError("cannot write " + Quoted(marker) + ": " + why);
  }
}

WorkFolder::~WorkFolder() { Remove(); }

// The order matters: the folder goes while the lock is still held, and the signals return last, so
// that one arriving during the deletion cannot cut it short. Each step resets its own state, which
// makes a second call harmless.
void WorkFolder::Remove() {
  if (!path_.empty()) {
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
  }
  if (marker_ >= 0) ::close(marker_);
  marker_ = -1;
  if (Catching) StopCatching();
}

void WorkFolder::PutInPlace() {
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling link counts as an output to be
  // moved aside.
  if (!fs::exists(fs::symlink_status(output_, ec))) {
    fs::rename(Made(), output_, ec);
    if (ec) throw PackError("cannot move the distribution into " + Quoted(output_) + ": " + ec.message());
    return;
  }
  const fs::path old = path_ / "old";
  fs::rename(output_, old, ec);
  if (ec) throw PackError("cannot replace " + Quoted(output_) + ": " + ec.message());
  fs::rename(Made(), output_, ec);
  if (ec) {
    std::error_code back;
    fs::rename(old, output_, back);
    if (back) {
      // The earlier output must outlive this folder: it is left where it is.
      path_.clear();
      throw PackError("cannot move the distribution into " + Quoted(output_) + ": " + ec.message() +
                      "; the earlier folder is now " + Quoted(old));
    }
    throw PackError("cannot move the distribution into " + Quoted(output_) + ": " + ec.message());
  }
}

std::vector<fs::path> TidyLeftovers(const fs::path& output) {
  std::vector<fs::path> removed;
  const std::string prefix = Prefix(output);
  // A bare name such as "game" has an empty parent path, which cannot be listed.
  const fs::path parent = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  std::error_code ec;
  // Collected first and handled afterwards, so the directory does not change while it is being
  // listed.
  std::vector<fs::path> candidates;
  for (fs::directory_iterator it(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !IsRunSuffix(name.substr(prefix.size()))) continue;
    std::error_code kind;
    if (it->is_symlink(kind) || !it->is_directory(kind)) continue;
    candidates.push_back(it->path());
  }
  for (const fs::path& folder : candidates) {
    const int marker = OpenMarker(folder);
    if (marker < 0) continue;
    if (::flock(marker, LOCK_EX | LOCK_NB) != 0) {  // its run is still going
      ::close(marker);
      continue;
    }
    const fs::path old = folder / "old";
    std::error_code step;
    // With an output standing, "old" is merely the replaced copy and goes with the folder.
    if (!fs::exists(fs::symlink_status(output, step)) && fs::is_directory(fs::symlink_status(old, step))) {
      fs::rename(old, output, step);
      if (step) {
        ::close(marker);
        continue;  // the earlier output stays where it is rather than go
      }
    }
    fs::remove_all(folder, step);
    ::close(marker);
    if (!step) removed.push_back(folder);
  }
  return removed;
}

}  // namespace packer
