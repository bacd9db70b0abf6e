// Stand-ins: new files written beside the files they are to replace at the
// next start of Windows (a main executable from an earlier installation, a
// product file in use, a file whose target lies on another drive), always in
// the folder of that file. Each stand-in has a name of its own, and the run
// remembers which stand-ins it wrote so that its termination clean-up can
// take them back.
#pragma once

#include <string>
#include <vector>

// The longest name a stand-in gets, like the longest catalogued name after
// its extension was changed.
constexpr size_t MaxStandInNameChars = 50;

// Claims, and returns, the path in `dir` of a stand-in for the file called
// `name`: `name` with the extension ".$$$" (appended when it has none), or,
// when that path is taken, ".$01", ".$02" ... in its place. A path is taken
// when this run has claimed it (compared without regard to case), when a
// file or folder of that name exists, or when a rename line or a delayed
// move that waits for the restart names it (NamedByPendingRename), whichever
// run wrote it: a stand-in never overwrites a file, and no pending
// replacement ever picks up a later stand-in. A name that would be longer
// than MaxStandInNameChars loses characters at the end of its stem, never
// its extension.
std::string ClaimStandIn(const std::string& dir, const std::string& name);

// The name the first stand-in for `name` gets (`name` with ".$$$", kept to
// MaxStandInNameChars as ClaimStandIn keeps it); later stand-ins for the
// same name get names of the same length.
std::string StandInName(const std::string& name);

// True when the bare file name `fileName` is one that ClaimStandIn gives,
// in any run, to a stand-in for the file called `name` (compared without
// regard to case).
bool IsStandInNameFor(const std::string& fileName, const std::string& name);

// A FindFirstFileA pattern (a bare name with "*") that every stand-in name
// for `name` matches, among others.
std::string StandInSearchPattern(const std::string& name);

// Records that this run has written the stand-in at `path` (perhaps over one
// that an earlier run left there, which is this run's from now on).
void StandInWritten(const std::string& path);

// The stand-ins this run has written, in the order written, each once.
const std::vector<std::string>& StandInsWritten();

// Forgets every claim and every stand-in written (a new run).
void ResetStandIns();
