// Finding files: FindFirstFileA, FindNextFileA and FindClose, the patterns
// and the data of each entry.
#include "tests/tables/table.h"

namespace tables {

namespace {

// Every entry of a search, dot entries included, then FindClose: the names
// (folders ending in "/") as SortedList, or "<none>".
std::string Search(const char* pattern) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  // No other API call follows on this path, so the row still sees the error of FindFirstFileA:
  // ERROR_FILE_NOT_FOUND for a pattern without a match, ERROR_PATH_NOT_FOUND for a missing folder.
  if (search == INVALID_HANDLE_VALUE) return "<none>";
  std::vector<std::string> names;
  // FindFirstFileA has already filled data with the first entry, so the body must run before
  // FindNextFileA overwrites it.
  do {
    names.push_back(std::string(data.cFileName) + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "/" : ""));
  } while (FindNextFileA(search, &data));
  // The loop ends on any failure, and only this code tells a finished listing,
  // ERROR_NO_MORE_FILES, from one broken off. It is read before FindClose, which may replace it,
  // and put back for the row to compare.
  const DWORD error = GetLastError();
  FindClose(search);
  SetLastError(error);
  // A search promises no order of names, so they are sorted to give one comparable text. The rows
  // expect b.txt before Sub/, an order that ignores case.
  return SortedList(names);
}

// The first entry's data: attributes, size and alternate (short) name.
std::string FirstEntry(const char* pattern) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return "<none>";
  const DWORD error = GetLastError();
  FindClose(search);
  SetLastError(error);
  // The low half of the size is enough below 4 GB. A generated short name can differ between
  // systems, so the row expects the shape '<8.3>.REG' instead of a literal name.
  return Join({std::string(data.cFileName), Hex(data.dwFileAttributes),
               Num(data.nFileSizeLow) + " '" + ShortShape(data.cAlternateFileName) + "'"});
}

// Setup steps, with the path before the equals sign and the content after it: b.txt holds the two
// characters 12, hence the size 2 in its row. Sub comes into being as the parent of the empty file
// x.
const char* const Folder[] = {"file C:\\QMT\\DIR\\b.txt=12", "file C:\\QMT\\DIR\\A.TXT=1",
                              "file C:\\QMT\\DIR\\Sub\\x="};

}  // namespace

const Table& FindTable() {
  // The row for the root pads the list with blanks, so that " ./ " matches a whole entry even at
  // either end of the list.
  static const Table table{"find", {
    {"*.* lists the folder with its dot entries; the search ends with ERROR_NO_MORE_FILES",
     {Folder[0], Folder[1], Folder[2]},
     CALL { return Search("C:\\QMT\\DIR\\*.*"); }, "../ ./ A.TXT b.txt Sub/", ERROR_NO_MORE_FILES},
    {"a pattern matches without regard to case",
     {Folder[0], Folder[1], Folder[2]},
     CALL { return Search("c:\\qmt\\dir\\*.TXT"); }, "A.TXT b.txt", ERROR_NO_MORE_FILES},
    {"name.* matches a name without a dot",
     {"file C:\\QMT\\DIR\\README=", "file C:\\QMT\\DIR\\README.TXT="},
     CALL { return Search("C:\\QMT\\DIR\\README.*"); }, "README README.TXT", ERROR_NO_MORE_FILES},
    {"a pattern that matches nothing",
     {Folder[0], Folder[1], Folder[2]},
     CALL { return Search("C:\\QMT\\DIR\\*.exe"); }, "<none>", ERROR_FILE_NOT_FOUND},
    {"a pattern in a missing folder",
     {},
     CALL { return Search("C:\\QMT\\NODIR\\*"); }, "<none>", ERROR_PATH_NOT_FOUND},
    {"the root of a drive has no dot entries",
     {},
     CALL {
       const std::string names = " " + Search("C:\\*") + " ";
       return names.find(" ./ ") == std::string::npos && names.find(" ../ ") == std::string::npos ? "no dot entries"
                                                                                                  : names;
     },
     "no dot entries", Any},
    {"a name without wildcards finds that entry as stored",
     {Folder[0], Folder[1], Folder[2]},
     CALL { return Search("C:\\QMT\\dir\\SUB"); }, "Sub/", ERROR_NO_MORE_FILES},
    {"the data of a file: archive attribute, size, no short name for an 8.3 name",
     {Folder[0], Folder[1], Folder[2]},
     CALL { return FirstEntry("C:\\QMT\\DIR\\b.txt"); }, "b.txt 0x00000020 2 ''", Any},
    {"the data of a folder",
     {Folder[0], Folder[1], Folder[2]},
     CALL { return FirstEntry("C:\\QMT\\DIR\\Sub"); }, "Sub 0x00000010 0 ''", Any},
    {"a long name has its short name beside it",
     {"file C:\\QMT\\DIR\\Quelmar Settings.reg=abc"},
     CALL { return FirstEntry("C:\\QMT\\DIR\\Quelmar Settings.reg"); },
     "Quelmar Settings.reg 0x00000020 3 '<8.3>.REG'", Any},
    {"FindClose of a search",
     {Folder[0]},
     CALL {
       WIN32_FIND_DATAA data;
       return Bool(FindClose(FindFirstFileA("C:\\QMT\\DIR\\*", &data)));
     },
     "TRUE", Any},
    {"FindNextFileA of no search",
     {},
     CALL {
       WIN32_FIND_DATAA data;
       return Bool(FindNextFileA(INVALID_HANDLE_VALUE, &data));
     },
     "FALSE", ERROR_INVALID_HANDLE},
  }};
  return table;
}

}  // namespace tables
