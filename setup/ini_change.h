// Changing one value of an INI file so that the file is never seen half
// written. The system rewrites the whole file for every change; on a full
// disk, or in a run killed while it writes, that leaves the file cut short
// (a SYSTEM.INI cut short can keep Windows from starting). The change is
// therefore made to a copy first.
#pragma once

#include <string>

// Makes the change WritePrivateProfileStringA(section, key, value) would
// make to the file at `path` (`key` or `value` null: a deletion), on a copy
// at `copy` (a free name beside `path`). On the NT family the copy then
// replaces `path` in one move; the 95 family, which has no such move, makes
// the change in place once the copy has shown that the changed file fits.
// True when done. False, with the file at `path` as it was and no file at
// `copy`, when the copy cannot be made or written (a full disk) or cannot
// take the file's place. A file that does not exist yet is created the
// same way.
bool ChangeIniWhole(const std::string& path, const std::string& copy, const char* section, const char* key,
                    const char* value);
