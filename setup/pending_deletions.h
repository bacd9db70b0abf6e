// Deletions that wait for the next start of Windows, whichever program
// scheduled them (a removal whose files were in use, for one): such a file
// goes at the restart whatever is done with it now.
#pragma once

#include <string>

// True when the file at `path` waits to be deleted at the next start of
// Windows, as the system carries it out (its family asked afresh,
// IsNtFamily): an NT delayed deletion names it on the NT family, a "NUL="
// line of WININIT.INI on the 95 family (compared as SamePlace compares).
bool DeletionPending(const std::string& path);
