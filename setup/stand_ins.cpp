#include "setup/stand_ins.h"

#include <algorithm>
#include <set>

#include "platform/win.h"
#include "setup/paths.h"
#include "setup/rename_list.h"

namespace {

std::set<std::string> Claimed;  // upper-cased paths
std::vector<std::string> Written;

// ".$$$" for the first stand-in of a name, then ".$01" to ".$99", then ".100"
// and on: an extension of at most four characters in every case.
std::string StandInExtension(int attempt) {
  if (attempt == 0) return ".$$$";
  if (attempt < 100) {
    return std::string(".$") + static_cast<char>('0' + attempt / 10) + static_cast<char>('0' + attempt % 10);
  }
  return "." + std::to_string(attempt);
}
constexpr int MaxAttempts = 1000;
static_assert(MaxAttempts - 1 <= 999, "the extension never grows beyond four characters");

std::string NameWith(const std::string& name, const std::string& extension) {
  std::string stem = ChangeExtension(name, "");
  // With a four-character extension the stem keeps at most 46 characters; trimming dots and blanks
  // afterwards can leave it shorter still.
  if (stem.size() + extension.size() > MaxStandInNameChars) {
    stem.resize(MaxStandInNameChars - extension.size());
    // Windows drops trailing dots and blanks, which would change the name.
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  }
  return stem + extension;
}

}  // namespace

std::string StandInName(const std::string& name) { return NameWith(name, StandInExtension(0)); }

std::string ClaimStandIn(const std::string& dir, const std::string& name) {
  std::string path;
  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    path = JoinPath(dir, NameWith(name, StandInExtension(attempt)));
    if (Claimed.count(UpperCase(path)) || GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
        NamedByPendingRename(path)) {
      continue;
    }
    Claimed.insert(UpperCase(path));
    return path;
  }
  return path;  // every name taken: the last one is shared rather than none given
}

bool IsStandInNameFor(const std::string& fileName, const std::string& name) {
  const std::string wanted = UpperCase(fileName);
  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    // Rebuilding the name for each attempt also recognises stems that were shortened to fit.
    if (UpperCase(NameWith(name, StandInExtension(attempt))) == wanted) return true;
  }
  return false;
}

std::string StandInSearchPattern(const std::string& name) {
  const std::string first = StandInName(name);
  // The extensions all have four characters, so the stem is cut alike for each attempt and one
  // wildcard extension covers them.
  return ChangeExtension(first, ".*");
}

void StandInWritten(const std::string& path) {
  const std::string key = UpperCase(path);
  const bool known = std::any_of(Written.begin(), Written.end(),
                                 [&](const std::string& p) { return UpperCase(p) == key; });
  if (!known) Written.push_back(path);
}

const std::vector<std::string>& StandInsWritten() { return Written; }

void ResetStandIns() {
  Claimed.clear();
  Written.clear();
}
