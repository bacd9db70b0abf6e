// The paths an installation makes under its destination directory, for the
// destination stage to refuse a directory under which one would be too long
// for the system.
#pragma once

#include <string>

// The longest path the run would make in `destination`: JoinPath(destination,
// name) for the longest of the names it may write there, which are every
// catalogued name and the name of its stand-in, the archive's name, the main
// executable's name and the name of its stand-in. The names come from
// FileCatalog as start-up read it (CheckOwnDistribution), which stays as it
// is.
std::string LongestPathUnder(const std::string& destination);
