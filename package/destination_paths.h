// The names and paths an installation makes in its destination directory:
// for the destination stage, which refuses a directory under which one would
// be too long for the system and asks before it writes over another
// program's files, and for the uninstaller, which finds its files by them.
#pragma once

#include <string>
#include <vector>

// The longest path the run would make in `destination`: JoinPath(destination,
// name) for the longest of the names it may write there, which are every
// catalogued name and the name of its stand-in, the archive's name, the main
// executable's name and the name of its stand-in. The names come from
// FileCatalog as start-up read it (CheckOwnDistribution), which stays as it
// is.
std::string LongestPathUnder(const std::string& destination);

// The names an installation writes in its destination besides the
// catalogued files: the main executable (MainExeName), the archive
// (ArchiveName), the registry script's copy RegistryScriptCopyName and the
// uninstaller UnInstal.Exe.
std::vector<std::string> FixedDestinationNames();
