// Files: CreateFileA and its dispositions and share modes, the calls on an
// open handle, copies, moves, folders, attributes, short names and drives.
#include <cstring>

#include "tests/tables/table.h"

namespace tables {

namespace {

// Forwards to CreateFileA with the arguments no row varies held fixed. The null security
// attributes give a handle that child processes do not inherit, and the attribute argument matters
// only when the call makes a file. No FILE_FLAG_BACKUP_SEMANTICS is passed, which Windows requires
// for opening a folder; the row that opens C:\QMT\DIR as a file relies on this to get
// ERROR_ACCESS_DENIED. The result is not checked here: a failure comes back as
// INVALID_HANDLE_VALUE, not null, with the reason in the thread's last error.
HANDLE Create(const char* path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// CreateFileA with the handle kept for the row: its text.
std::string Opened(Ctx& c, const char* path, DWORD access, DWORD share, DWORD disposition) {
  // The last error set by this call is part of what rows expect, even on success: CREATE_ALWAYS
  // and OPEN_ALWAYS return a good handle and set ERROR_ALREADY_EXISTS when the file was there, and
  // ERROR_SUCCESS when they made it. So whatever runs between here and the end of the row has to
  // leave the last error as it is, and a further Win32 call added to this function could spoil the
  // expected code.
  HANDLE h = Create(path, access, share, disposition);
  // The handle goes to the row's context before its value is known to be good, so Keep also
  // receives INVALID_HANDLE_VALUE from the rows that expect a refusal. It is not closed here, so
  // its share mode still applies while the row goes on: the rows that call c.Read on the same file
  // afterwards open it with FILE_SHARE_READ, since a share mode of 0 would shut out a second open.
  // A row that closes a kept handle itself takes it off the context first, as the row about
  // closing twice does with c.Forget.
  c.Keep(h);
  // Only the kind of result goes into the text, because the number of a handle can differ from run
  // to run. Rows therefore compare with "handle" or "INVALID_HANDLE_VALUE", and add what they read
  // or list afterwards, as in "handle hello".
  return Handle(h);
}

// Asks for both rights at once, so an open fails if either is refused. Most uses are rows where
// the open must fail for another reason, such as a missing file, a folder or a wildcard. The
// SetEndOfFile row needs the write half, because cutting a file requires a handle with
// GENERIC_WRITE.
constexpr DWORD ReadWrite = GENERIC_READ | GENERIC_WRITE;
// Covers reading and writing but not FILE_SHARE_DELETE, so a file held open with this mode still
// refuses deletion and renaming. Sharing is checked both ways: the new access against the modes of
// earlier opens, and the new mode against their access. With F.BIN open as "r r", a writer passing
// ShareAll is still refused, which shows that the first open's mode decides. With F.BIN open as "w
// r", a reader passing only FILE_SHARE_READ is refused because it denies the writing already under
// way, while one passing ShareAll gets in.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// GetShortPathNameA into a roomy buffer: the shape of the result, and
// whether the count is its length.
std::string ShortOf(const char* path) {
  // The starting text is a marker, and the rest of the array is zero. If the call fails without
  // writing, the marker survives and the row reads "0 untouched"; if it wrote even a terminator,
  // the text would change and the row would fail. An empty buffer here could not tell these two
  // cases apart.
  char buffer[MAX_PATH] = "untouched";
  // The size counts the terminator, but the returned count on success does not. A buffer too small
  // would instead return the size needed with the terminator, and 0 means failure. MAX_PATH is
  // ample for the paths used here, so that middle case is left to a row that calls the API itself
  // with 8 bytes. It expects 35: "C:\QMT\" is 7 characters, the eight-character generated name and
  // its separator 9, "Quelmar\" 8 and "Quelmr.Exe" 10, which makes 34, plus 1 for the terminator.
  const DWORD n = GetShortPathNameA(path, buffer, sizeof buffer);
  // Failure has to leave before the shape is taken, because the buffer then holds the marker and
  // not a path. The zero is printed along with the buffer so that the row checks both the return
  // value and the untouched memory, while the reason is checked through the last error. Both
  // failing rows expect ERROR_FILE_NOT_FOUND, even the one whose folder is missing, whereas
  // GetFileAttributesA below a missing folder expects ERROR_PATH_NOT_FOUND.
  if (n == 0) return "0 " + std::string(buffer);
  // The expected texts show a generated component as <8.3>, since its exact spelling depends on
  // which names the folder already holds. The count is compared with the length of the real path
  // in the buffer, not with the shaped text, whose length differs. It is added only when wrong, so
  // a correct result stays a plain path, while a count of 35 for a path of 34 characters would end
  // in " (count 35)" and fail the row with the bad number in view.
  return ShortShape(buffer) + (n == std::strlen(buffer) ? "" : " (count " + Num(n) + ")");
}

// Setup lines shared by the short-name rows, which pick them by index, so their order matters. The
// first has one long component, "Program Files", above names that already fit 8.3; the second adds
// a file name that is itself too long and holds a blank. Rows that list only the first rely on
// "Quelmr.Exe" and its folders being there without the second file. Those rows look at names and
// attributes, not at contents, so a change of the names here must be carried into their paths and
// expected texts, including the 35 of the small-buffer row.
const char* const QuelmarFiles[] = {"file C:\\QMT\\Program Files\\Quelmar\\Quelmr.Exe=",
                                    "file C:\\QMT\\Program Files\\Quelmar\\Quelmar Settings.reg="};

}  // namespace

// Each row gives a title, setup lines, a body run against the context c, the expected text and the
// expected last error. A family and a WineDiffers may follow; they go by position, so a row with a
// WineDiffers spells out Family::Both even when it is not limited to one family. Setup lines build
// on each other: a folder has to exist before "cd" enters it, and a file before "open" holds it.
// Rows reuse paths, with C:\QMT\A a file in one and a folder in the next, so each needs a fresh
// tree.
const Table& FilesTable() {
  // Bodies lean on braced lists being evaluated left to right: in Join, ReadFile fills n before
  // Num(n) reads it. Operands of + have no such order, so the CREATE_ALWAYS row stores the open's
  // text before calling c.Read. Rows that must undo a read-only attribute save the last error
  // first and restore it after, because the cleanup calls could replace the code under test.
  // Attribute texts are sums of bits: 0x00000021 is archive 0x20 plus read-only 0x01. Seeks are
  // worked from the ten-byte file: -2 from the end gives 8.
  static const Table table{"files", {
    // ---- names ----
    {"a path is found whatever the case of its components",
     {"file C:\\QMT\\Program Files\\Quelmar\\Readme.TXT=hello"},
     CALL { return Join({Opened(c, "c:\\qmt\\PROGRAM FILES\\quelmar\\README.txt", GENERIC_READ, FILE_SHARE_READ,
                                OPEN_EXISTING),
                         c.Read("C:\\QMT\\Program Files\\Quelmar\\Readme.TXT")}); },
     "handle hello", ERROR_SUCCESS},
    {"a new name keeps its case, in the folders as stored; / separates too",
     {"dir C:\\QMT\\Program Files\\Quelmar"},
     CALL { return Join({Opened(c, "C:/QMT/PROGRAM FILES/quelmar/New.Dat", GENERIC_WRITE, 0, CREATE_ALWAYS),
                         c.Listing("C:\\QMT\\*"), c.Listing("C:\\QMT\\Program Files\\Quelmar\\*")}); },
     "handle Program Files/ New.Dat", ERROR_SUCCESS},
    {"trailing dots and blanks of a name are dropped",
     {"file C:\\QMT\\DIR\\FILE.TXT=x"},
     CALL { return Opened(c, "C:\\QMT\\DIR\\FILE.TXT. ", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); },
     "handle", ERROR_SUCCESS},
    {"a relative path starts from the current directory",
     {"file C:\\QMT\\Work\\a.txt=1", "cd C:\\QMT\\Work"},
     CALL { return Hex(GetFileAttributesA("a.txt")); }, "0x00000020", Kept},
    {"\"..\" climbs from the current directory",
     {"file C:\\QMT\\Work\\a.txt=1", "file C:\\QMT\\b.txt=2", "cd C:\\QMT\\Work"},
     CALL { return Hex(GetFileAttributesA("..\\b.txt")); }, "0x00000020", Kept},
    {"a leading \\ starts from the root of the current drive",
     {"file C:\\QMT\\b.txt=2", "dir C:\\QMT\\Work", "cd C:\\QMT\\Work"},
     CALL { return Hex(GetFileAttributesA("\\QMT\\b.txt")); }, "0x00000020", Kept},
    {"a drive without \\ is the current directory of that drive",
     {"file C:\\QMT\\Work\\a.txt=1", "cd C:\\QMT\\Work"},
     CALL { return Hex(GetFileAttributesA("C:a.txt")); }, "0x00000020", Kept},

    // ---- CreateFileA ----
    {"opening a missing file",
     {"file C:\\QMT\\DIR\\FILE.TXT=x"},
     CALL { return Opened(c, "C:\\QMT\\DIR\\MISSING.TXT", ReadWrite, 0, OPEN_EXISTING); },
     "INVALID_HANDLE_VALUE", ERROR_FILE_NOT_FOUND},
    {"creating in a missing folder",
     {},
     CALL { return Opened(c, "C:\\QMT\\NODIR\\FILE.TXT", ReadWrite, 0, CREATE_ALWAYS); },
     "INVALID_HANDLE_VALUE", ERROR_PATH_NOT_FOUND},
    {"CREATE_NEW of an existing file",
     {"file C:\\QMT\\DIR\\FILE.TXT=x"},
     CALL { return Opened(c, "C:\\QMT\\DIR\\FILE.TXT", ReadWrite, 0, CREATE_NEW); },
     "INVALID_HANDLE_VALUE", ERROR_FILE_EXISTS},
    {"opening a folder as a file",
     {"dir C:\\QMT\\DIR"},
     CALL { return Opened(c, "C:\\QMT\\DIR", ReadWrite, 0, OPEN_EXISTING); },
     "INVALID_HANDLE_VALUE", ERROR_ACCESS_DENIED},
    {"a drive that does not exist",
     {},
     CALL { return Opened(c, "Q:\\FILE.TXT", ReadWrite, 0, CREATE_ALWAYS); },
     "INVALID_HANDLE_VALUE", ERROR_PATH_NOT_FOUND, Family::Both,
     WineDiffers{"INVALID_HANDLE_VALUE", ERROR_FILE_NOT_FOUND, "a drive letter of no drive gives ERROR_FILE_NOT_FOUND"}},
    {"a name with a wildcard",
     {"dir C:\\QMT\\DIR"},
     CALL { return Opened(c, "C:\\QMT\\DIR\\A?B", ReadWrite, 0, CREATE_ALWAYS); },
     "INVALID_HANDLE_VALUE", code::InvalidName},
    {"CREATE_ALWAYS empties an existing file and says it existed",
     {"file C:\\QMT\\DIR\\FILE.TXT=old"},
     CALL {
       const std::string opened = Opened(c, "C:\\QMT\\DIR\\FILE.TXT", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
       return opened + " '" + c.Read("C:\\QMT\\DIR\\FILE.TXT") + "'";
     },
     "handle ''", ERROR_ALREADY_EXISTS},
    {"OPEN_ALWAYS keeps an existing file and says it existed",
     {"file C:\\QMT\\DIR\\FILE.TXT=old"},
     CALL {
       const std::string opened = Opened(c, "C:\\QMT\\DIR\\FILE.TXT", GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
       return opened + " '" + c.Read("C:\\QMT\\DIR\\FILE.TXT") + "'";
     },
     "handle 'old'", ERROR_ALREADY_EXISTS},
    {"OPEN_ALWAYS makes a missing file",
     {"dir C:\\QMT\\DIR"},
     CALL { return Opened(c, "C:\\QMT\\DIR\\NEW.TXT", GENERIC_WRITE, 0, OPEN_ALWAYS); },
     "handle", ERROR_SUCCESS},

    // ---- share modes ----
    {"a reader that denies writing blocks a writer",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN r r"},
     CALL { return Opened(c, "C:\\QMT\\F.BIN", GENERIC_WRITE, ShareAll, OPEN_EXISTING); },
     "INVALID_HANDLE_VALUE", ERROR_SHARING_VIOLATION},
    {"a reader that denies writing blocks emptying, even by a reader",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN r r"},
     CALL { return Opened(c, "C:\\QMT\\F.BIN", GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS); },
     "INVALID_HANDLE_VALUE", ERROR_SHARING_VIOLATION, Family::Both,
     WineDiffers{"handle", ERROR_ALREADY_EXISTS,
                 "the emptying of CREATE_ALWAYS is not checked as a write against the other opens' share modes"}},
    {"a reader that denies deleting blocks DeleteFileA",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN r r"},
     CALL { return Bool(DeleteFileA("C:\\QMT\\F.BIN")); }, "FALSE", ERROR_SHARING_VIOLATION},
    {"a second reader that shares reading may open",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN r r"},
     CALL { return Opened(c, "c:\\qmt\\f.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); },
     "handle", ERROR_SUCCESS},
    {"a second reader that denies reading may not",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN r r"},
     CALL { return Opened(c, "C:\\QMT\\F.BIN", GENERIC_READ, 0, OPEN_EXISTING); },
     "INVALID_HANDLE_VALUE", ERROR_SHARING_VIOLATION},
    {"a writer's file opens only for readers that let it write",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN w r"},
     CALL { return Opened(c, "C:\\QMT\\F.BIN", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); },
     "INVALID_HANDLE_VALUE", ERROR_SHARING_VIOLATION},
    {"a reader that lets the writer write may open",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN w r"},
     CALL { return Opened(c, "C:\\QMT\\F.BIN", GENERIC_READ, ShareAll, OPEN_EXISTING); },
     "handle", ERROR_SUCCESS},
    {"an open file that shares deleting may be deleted",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN r rwd"},
     CALL { return Bool(DeleteFileA("C:\\QMT\\F.BIN")); }, "TRUE", Any},
    {"an open file that denies deleting cannot be moved",
     {"file C:\\QMT\\F.BIN=data", "open C:\\QMT\\F.BIN r r"},
     CALL { return Bool(MoveFileExA("C:\\QMT\\F.BIN", "C:\\QMT\\G.BIN", 0)); }, "FALSE", ERROR_SHARING_VIOLATION},

    // ---- an open file ----
    {"ReadFile reads what is there",
     {"file C:\\QMT\\F=0123456789"},
     CALL {
       HANDLE h = c.Open("C:\\QMT\\F", GENERIC_READ, FILE_SHARE_READ);
       char buffer[32] = {};
       DWORD n = 99;
       const BOOL ok = ReadFile(h, buffer, sizeof buffer, &n, nullptr);
       return Join({Bool(ok), Num(n), std::string(buffer, n)});
     },
     "TRUE 10 0123456789", Any},
    {"ReadFile at the end reads nothing and succeeds",
     {"file C:\\QMT\\F=0123456789"},
     CALL {
       HANDLE h = c.Open("C:\\QMT\\F", GENERIC_READ, FILE_SHARE_READ);
       char buffer[32];
       DWORD n = 99;
       ReadFile(h, buffer, sizeof buffer, &n, nullptr);
       const BOOL ok = ReadFile(h, buffer, sizeof buffer, &n, nullptr);
       return Join({Bool(ok), Num(n)});
     },
     "TRUE 0", Any},
    {"WriteFile on a handle opened for reading",
     {"file C:\\QMT\\F=0123456789"},
     CALL {
       HANDLE h = c.Open("C:\\QMT\\F", GENERIC_READ, FILE_SHARE_READ);
       DWORD n = 99;
       return Join({Bool(WriteFile(h, "x", 1, &n, nullptr)), Num(n)});
     },
     "FALSE 0", ERROR_ACCESS_DENIED},
    {"ReadFile on a handle opened for writing",
     {"file C:\\QMT\\F=0123456789"},
     CALL {
       HANDLE h = c.Open("C:\\QMT\\F", GENERIC_WRITE, 0);
       char buffer[4];
       DWORD n = 99;
       return Join({Bool(ReadFile(h, buffer, sizeof buffer, &n, nullptr)), Num(n)});
     },
     "FALSE 0", ERROR_ACCESS_DENIED},
    {"WriteFile writes at the file pointer",
     {"file C:\\QMT\\F=0123456789"},
     CALL {
       HANDLE h = c.Open("C:\\QMT\\F", GENERIC_WRITE, FILE_SHARE_READ);
       DWORD n = 0;
       const BOOL ok = WriteFile(h, "abc", 3, &n, nullptr);
       return Join({Bool(ok), Num(n), c.Read("C:\\QMT\\F")});
     },
     "TRUE 3 abc3456789", Any},
    {"GetFileSize",
     {"file C:\\QMT\\F=0123456789"},
     CALL {
       DWORD high = 99;
       const DWORD low = GetFileSize(c.Open("C:\\QMT\\F", GENERIC_READ, FILE_SHARE_READ), &high);
       return Join({Num(low), Num(high)});
     },
     "10 0", Any},
    {"SetFilePointer from the start",
     {"file C:\\QMT\\F=0123456789"},
     CALL { return Num(SetFilePointer(c.Open("C:\\QMT\\F", GENERIC_READ, 0), 4, nullptr, FILE_BEGIN)); },
     "4", Any},
    {"SetFilePointer from the end",
     {"file C:\\QMT\\F=0123456789"},
     CALL { return Num(SetFilePointer(c.Open("C:\\QMT\\F", GENERIC_READ, 0), -2, nullptr, FILE_END)); },
     "8", Any},
    {"SetFilePointer beyond the end leaves the size",
     {"file C:\\QMT\\F=0123456789"},
     CALL {
       HANDLE h = c.Open("C:\\QMT\\F", GENERIC_READ, FILE_SHARE_READ);
       return Join({Num(SetFilePointer(h, 20, nullptr, FILE_BEGIN)), c.Read("C:\\QMT\\F")});
     },
     "20 0123456789", Any},
    {"SetFilePointer before the start",
     {"file C:\\QMT\\F=0123456789"},
     CALL { return Hex(SetFilePointer(c.Open("C:\\QMT\\F", GENERIC_READ, 0), -5, nullptr, FILE_CURRENT)); },
     "0xFFFFFFFF", code::NegativeSeek},
    {"SetEndOfFile cuts the file at the pointer",
     {"file C:\\QMT\\F=0123456789"},
     CALL {
       HANDLE h = c.Open("C:\\QMT\\F", ReadWrite, FILE_SHARE_READ);
       SetFilePointer(h, 4, nullptr, FILE_BEGIN);
       return Join({Bool(SetEndOfFile(h)), c.Read("C:\\QMT\\F")});
     },
     "TRUE 0123", Any},
    {"a handle closed twice",
     {"file C:\\QMT\\F=x"},
     CALL {
       HANDLE h = c.Open("C:\\QMT\\F", GENERIC_READ, 0);
       c.Forget(h);
       CloseHandle(h);
       return Bool(CloseHandle(h));
     },
     "FALSE", ERROR_INVALID_HANDLE},
    {"closing the process pseudo-handle does nothing",
     {},
     CALL { return Bool(CloseHandle(GetCurrentProcess())); }, "TRUE", Any},

    // ---- copies and moves ----
    {"CopyFileA keeps an existing target when asked to",
     {"file C:\\QMT\\WINDOWS\\TaskMan.Exe=system", "file C:\\QMT\\APP\\TaskMan.Exe=product"},
     CALL { return Join({Bool(CopyFileA("C:\\QMT\\APP\\TaskMan.Exe", "C:\\QMT\\WINDOWS\\TASKMAN.EXE", TRUE)),
                         c.Read("C:\\QMT\\WINDOWS\\TaskMan.Exe")}); },
     "FALSE system", ERROR_FILE_EXISTS},
    {"CopyFileA replaces an existing target otherwise",
     {"file C:\\QMT\\WINDOWS\\TaskMan.Exe=system", "file C:\\QMT\\APP\\TaskMan.Exe=product"},
     CALL { return Join({Bool(CopyFileA("C:\\QMT\\APP\\TaskMan.Exe", "C:\\QMT\\WINDOWS\\TASKMAN.EXE", FALSE)),
                         c.Read("C:\\QMT\\WINDOWS\\TaskMan.Exe")}); },
     "TRUE product", Any},
    {"CopyFileA of a missing source",
     {"dir C:\\QMT\\APP"},
     CALL { return Bool(CopyFileA("C:\\QMT\\APP\\Missing.Exe", "C:\\QMT\\X.EXE", FALSE)); },
     "FALSE", ERROR_FILE_NOT_FOUND},
    {"CopyFileA into a missing folder",
     {"file C:\\QMT\\APP\\TaskMan.Exe=product"},
     CALL { return Join({Bool(CopyFileA("C:\\QMT\\APP\\TaskMan.Exe", "C:\\QMT\\NODIR\\X", FALSE)),
                         c.Read("C:\\QMT\\NODIR\\X")}); },
     "FALSE <none>", ERROR_PATH_NOT_FOUND},
    {"CopyFileA onto a file open without write sharing",
     {"file C:\\QMT\\NEW.DLL=new", "file C:\\QMT\\APP\\VIEWER.DLL=old", "open C:\\QMT\\APP\\VIEWER.DLL r r"},
     CALL { return Join({Bool(CopyFileA("C:\\QMT\\NEW.DLL", "C:\\QMT\\APP\\VIEWER.DLL", FALSE)),
                         c.Read("C:\\QMT\\APP\\VIEWER.DLL")}); },
     "FALSE old", ERROR_SHARING_VIOLATION},
    {"CopyFileA onto a read-only file",
     {"file C:\\QMT\\NEW.DLL=new", "file C:\\QMT\\OLD.DLL=old"},
     CALL {
       SetFileAttributesA("C:\\QMT\\OLD.DLL", FILE_ATTRIBUTE_READONLY);
       const BOOL copied = CopyFileA("C:\\QMT\\NEW.DLL", "C:\\QMT\\OLD.DLL", FALSE);
       const DWORD error = GetLastError();
       const std::string bytes = c.Read("C:\\QMT\\OLD.DLL");
       SetFileAttributesA("C:\\QMT\\OLD.DLL", FILE_ATTRIBUTE_ARCHIVE);
       SetLastError(error);
       return Join({Bool(copied), bytes});
     },
     "FALSE old", ERROR_ACCESS_DENIED, Family::Both,
     WineDiffers{"TRUE new", Any, "a copy replaces a read-only file"}},
    {"CopyFileA a short name to a long one",
     {"file C:\\QMT\\Program Files\\CTRLQM.SYS=driver", "dir C:\\QMT\\Drivers"},
     CALL {
       char source[MAX_PATH] = {};
       GetShortPathNameA("C:\\QMT\\Program Files\\CTRLQM.SYS", source, sizeof source);
       return Join({Bool(CopyFileA(source, "C:\\QMT\\Drivers\\CTRLQM.SYS", TRUE)),
                    c.Read("C:\\QMT\\Drivers\\CTRLQM.SYS")});
     },
     "TRUE driver", Any},
    {"a delayed move is accepted and leaves both files",
     {"file C:\\QMT\\APP\\QUELMR.$$$=new", "file C:\\QMT\\APP\\QUELMR.EXE=old"},
     CALL { return Join({Bool(MoveFileExA("C:\\QMT\\APP\\QUELMR.$$$", "C:\\QMT\\APP\\QUELMR.EXE",
                                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)),
                         c.Read("C:\\QMT\\APP\\QUELMR.$$$"), c.Read("C:\\QMT\\APP\\QUELMR.EXE")}); },
     "TRUE new old", Any, Family::Nt},
    {"the 95 family has no MoveFileExA",
     {"file C:\\QMT\\APP\\QUELMR.$$$=new"},
     CALL { return Bool(MoveFileExA("C:\\QMT\\APP\\QUELMR.$$$", "C:\\QMT\\APP\\QUELMR.EXE",
                                    MOVEFILE_DELAY_UNTIL_REBOOT)); },
     "FALSE", ERROR_CALL_NOT_IMPLEMENTED, Family::Windows95},
    {"a move onto an existing file without MOVEFILE_REPLACE_EXISTING",
     {"file C:\\QMT\\APP\\QUELMR.$$$=new", "file C:\\QMT\\APP\\QUELMR.EXE=old"},
     CALL { return Join({Bool(MoveFileExA("C:\\QMT\\APP\\QUELMR.$$$", "C:\\QMT\\APP\\QUELMR.EXE", 0)),
                         c.Read("C:\\QMT\\APP\\QUELMR.EXE")}); },
     "FALSE old", ERROR_ALREADY_EXISTS, Family::Nt},
    {"a move with MOVEFILE_REPLACE_EXISTING",
     {"file C:\\QMT\\APP\\QUELMR.$$$=new", "file C:\\QMT\\APP\\QUELMR.EXE=old"},
     CALL { return Join({Bool(MoveFileExA("C:\\QMT\\APP\\QUELMR.$$$", "C:\\QMT\\APP\\QUELMR.EXE",
                                          MOVEFILE_REPLACE_EXISTING)),
                         c.Read("C:\\QMT\\APP\\QUELMR.EXE"), c.Read("C:\\QMT\\APP\\QUELMR.$$$")}); },
     "TRUE new <none>", Any, Family::Nt},
    {"a move of a missing file",
     {"dir C:\\QMT\\APP"},
     CALL { return Bool(MoveFileExA("C:\\QMT\\APP\\MISSING", "C:\\QMT\\APP\\X", 0)); },
     "FALSE", ERROR_FILE_NOT_FOUND, Family::Nt},
    {"a move into a missing folder",
     {"file C:\\QMT\\APP\\A=a"},
     CALL { return Bool(MoveFileExA("C:\\QMT\\APP\\A", "C:\\QMT\\NODIR\\A", 0)); },
     "FALSE", ERROR_PATH_NOT_FOUND, Family::Nt},

    // ---- folders, attributes, deleting ----
    {"CreateDirectoryA makes one level only",
     {},
     CALL { return Bool(CreateDirectoryA("C:\\QMT\\A\\B", nullptr)); }, "FALSE", ERROR_PATH_NOT_FOUND},
    {"CreateDirectoryA of a new folder",
     {"dir C:\\QMT\\A"},
     CALL {
       return Join({Bool(CreateDirectoryA("c:\\qmt\\a\\B", nullptr)), Hex(GetFileAttributesA("C:\\QMT\\A\\b"))});
     },
     "TRUE 0x00000010", Any},
    {"CreateDirectoryA of an existing folder",
     {"dir C:\\QMT\\A"},
     CALL { return Bool(CreateDirectoryA("C:\\QMT\\A", nullptr)); }, "FALSE", ERROR_ALREADY_EXISTS},
    {"CreateDirectoryA where a file is",
     {"file C:\\QMT\\A=x"},
     CALL { return Bool(CreateDirectoryA("C:\\QMT\\A", nullptr)); }, "FALSE", ERROR_ALREADY_EXISTS},
    {"RemoveDirectoryA of an empty folder",
     {"dir C:\\QMT\\A\\B"},
     CALL { return Join({Bool(RemoveDirectoryA("c:\\qmt\\a\\b")), Hex(GetFileAttributesA("C:\\QMT\\A\\B"))}); },
     "TRUE 0xFFFFFFFF", ERROR_FILE_NOT_FOUND},
    {"RemoveDirectoryA of a folder that holds a file",
     {"file C:\\QMT\\A\\F=x"},
     CALL { return Bool(RemoveDirectoryA("C:\\QMT\\A")); }, "FALSE", ERROR_DIR_NOT_EMPTY},
    {"RemoveDirectoryA of a file",
     {"file C:\\QMT\\A=x"},
     CALL { return Bool(RemoveDirectoryA("C:\\QMT\\A")); }, "FALSE", ERROR_DIRECTORY},
    {"a read-only file refuses deletion; a rename keeps the attribute, and without it the file goes",
     {"file C:\\QMT\\A=a"},
     CALL {
       const BOOL set = SetFileAttributesA("C:\\QMT\\A", FILE_ATTRIBUTE_READONLY);
       const std::string refused = Join({Hex(GetFileAttributesA("C:\\QMT\\A")), Bool(DeleteFileA("C:\\QMT\\A"))});
       const BOOL renamed = MoveFileA("C:\\QMT\\A", "C:\\QMT\\C");
       const std::string after = Hex(GetFileAttributesA("C:\\QMT\\C"));
       const BOOL cleared = SetFileAttributesA("C:\\QMT\\C", FILE_ATTRIBUTE_ARCHIVE);
       return Join({Bool(set), refused, Bool(renamed), after, Bool(cleared), Bool(DeleteFileA("C:\\QMT\\C"))});
     },
     "TRUE 0x00000021 FALSE TRUE 0x00000021 TRUE TRUE", Any},
    {"a read-only file is not replaced by a move",
     {"file C:\\QMT\\A=a", "file C:\\QMT\\B=b"},
     CALL {
       SetFileAttributesA("C:\\QMT\\A", FILE_ATTRIBUTE_READONLY);
       const BOOL moved = MoveFileExA("C:\\QMT\\B", "C:\\QMT\\A", MOVEFILE_REPLACE_EXISTING);
       const DWORD error = GetLastError();
       const std::string bytes = c.Read("C:\\QMT\\A");
       SetFileAttributesA("C:\\QMT\\A", FILE_ATTRIBUTE_ARCHIVE);
       SetLastError(error);
       return Join({Bool(moved), bytes});
     },
     "FALSE a", ERROR_ACCESS_DENIED, Family::Nt,
     WineDiffers{"TRUE b", Any, "a move replaces a read-only file"}},
    {"GetFileAttributesA of a missing file",
     {"dir C:\\QMT\\A"},
     CALL { return Hex(GetFileAttributesA("C:\\QMT\\A\\MISSING")); }, "0xFFFFFFFF", ERROR_FILE_NOT_FOUND},
    {"GetFileAttributesA below a missing folder",
     {},
     CALL { return Hex(GetFileAttributesA("C:\\QMT\\A\\B\\C\\D")); }, "0xFFFFFFFF", ERROR_PATH_NOT_FOUND},
    {"DeleteFileA of a folder",
     {"dir C:\\QMT\\A"},
     CALL { return Bool(DeleteFileA("C:\\QMT\\A")); }, "FALSE", ERROR_ACCESS_DENIED},
    {"DeleteFileA of a missing file",
     {"dir C:\\QMT\\A"},
     CALL { return Bool(DeleteFileA("C:\\QMT\\A\\MISSING")); }, "FALSE", ERROR_FILE_NOT_FOUND},
    {"DeleteFileA of a file",
     {"file C:\\QMT\\A=x"},
     CALL { return Join({Bool(DeleteFileA("c:\\qmt\\a")), c.Read("C:\\QMT\\A")}); }, "TRUE <none>", Any},

    // ---- short names ----
    {"a long component gets a generated 8.3 name; 8.3 components stay",
     {QuelmarFiles[0], QuelmarFiles[1]},
     CALL { return ShortOf("C:\\QMT\\Program Files\\Quelmar\\Quelmr.Exe"); },
     "C:\\QMT\\<8.3>\\Quelmar\\Quelmr.Exe", Any},
    {"a generated name keeps the first three letters of the extension",
     {QuelmarFiles[0], QuelmarFiles[1]},
     CALL { return ShortOf("C:\\QMT\\Program Files\\Quelmar\\Quelmar Settings.reg"); },
     "C:\\QMT\\<8.3>\\Quelmar\\<8.3>.REG", Any},
    {"the prefix keeps the case given; the components come as stored",
     {QuelmarFiles[0], QuelmarFiles[1]},
     CALL { return ShortOf("c:\\qmt\\program files\\quelmar\\quelmr.exe"); },
     "c:\\QMT\\<8.3>\\Quelmar\\Quelmr.Exe", Any},
    {"a trailing \\ stays",
     {QuelmarFiles[0]},
     CALL { return ShortOf("C:\\QMT\\Program Files\\"); }, "C:\\QMT\\<8.3>\\", Any},
    {"a short path reaches the file it stands for",
     {QuelmarFiles[0], QuelmarFiles[1]},
     CALL {
       char buffer[MAX_PATH] = {};
       GetShortPathNameA("C:\\QMT\\Program Files\\Quelmar\\Quelmar Settings.reg", buffer, sizeof buffer);
       return Hex(GetFileAttributesA(buffer));
     },
     "0x00000020", Any},
    {"the short path of a missing file leaves the buffer alone",
     {QuelmarFiles[0]},
     CALL { return ShortOf("C:\\QMT\\Program Files\\Quelmar\\Missing.Exe"); }, "0 untouched",
     ERROR_FILE_NOT_FOUND},
    {"the short path below a missing folder",
     {QuelmarFiles[0]},
     CALL { return ShortOf("C:\\QMT\\No Such Folder\\Quelmr.Exe"); }, "0 untouched", ERROR_FILE_NOT_FOUND},
    {"a buffer too small gets the size needed with the terminator, and is left alone",
     {QuelmarFiles[0]},
     CALL {
       char small[8] = "keep";
       const DWORD n = GetShortPathNameA("C:\\QMT\\Program Files\\Quelmar\\Quelmr.Exe", small, sizeof small);
       return Join({Num(n), small});
     },
     "35 keep", Any},

    // ---- the current directory and drives ----
    {"GetCurrentDirectoryA",
     {"dir C:\\QMT\\Work", "cd C:\\QMT\\Work"},
     CALL {
       char buffer[MAX_PATH] = {};
       const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
       return Join({Num(n), buffer});
     },
     "11 C:\\QMT\\Work", Any},
    {"GetCurrentDirectoryA with a buffer too small",
     {"dir C:\\QMT\\Work", "cd C:\\QMT\\Work"},
     CALL {
       char small[4] = "abc";
       return Num(GetCurrentDirectoryA(sizeof small, small));
     },
     "12", Any},
    {"GetDriveTypeA of a fixed disk",
     {},
     CALL { return Num(GetDriveTypeA("c:\\")); }, "3", Any},
    {"GetDriveTypeA of a missing drive",
     {},
     CALL { return Num(GetDriveTypeA("Q:\\")); }, "1", Any},
    {"GetLogicalDrives holds C: and no Q:",
     {},
     CALL {
       const DWORD mask = GetLogicalDrives();
       return std::string((mask & (1u << 2)) ? "C:" : "no C:") + ((mask & (1u << 16)) ? " Q:" : " no Q:");
     },
     "C: no Q:", Any},
  }};
  // The reference stays valid until the program ends because the table is a function-local static.
  // It is built on the first call, not at program start, and later calls return the same object.
  // Dropping the static would leave callers with a reference to a destroyed local. Building the
  // table only stores the rows; their bodies touch files and handles when they are run, so calling
  // this function does not itself change the disk.
  return table;
}

}  // namespace tables
