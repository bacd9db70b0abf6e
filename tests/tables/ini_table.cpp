// Profile (INI) files: WritePrivateProfileStringA checked on the exact bytes
// it leaves, GetPrivateProfileStringA on what it returns.
#include "tests/tables/table.h"

namespace tables {

namespace {

// A full path, because the profile functions look for a bare name in the Windows directory. The
// setup strings below spell the same path out, so both must change together.
constexpr const char* Ini = "C:\\QMT\\TABLE.INI";

std::string Write(Ctx& c, const char* section, const char* key, const char* value) {
  return Join({Bool(WritePrivateProfileStringA(section, key, value, Ini)), c.Read(Ini)});
}

// The count returned and the buffer up to it (and the terminator after it
// for lists, which end in two zeros).
std::string Get(const char* section, const char* key, const char* fallback, DWORD size = 64,
                const char* file = Ini) {
  // The size passed in must not exceed these 64 bytes, as the API trusts it. A smaller one tests
  // cutting: with 5, four characters and the terminator fit, so Explorer.exe comes back as "4
  // Expl".
  char buffer[64];
  const DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer, size, file);
  // Without a section or a key the API returns a list of names, each ended by a zero, with one
  // more zero after the last.
  const bool list = section == nullptr || key == nullptr;
  // The count leaves out the final zero of a list, so one more byte is taken to check it. Sections
  // a and b give n = 4 for a, zero, b, zero, and five bytes are kept. The expected texts are built
  // with an explicit length, 7 here with "4 " in front, because a plain literal would end at its
  // first zero.
  return Join({Num(n), std::string(buffer, n + (list ? 1 : 0))});
}

// The blanks before shell, around its equals sign and at the end of its line are there to be
// stripped: the value must come back as the 12 characters of Explorer.exe. The key empty is
// present without a value, which must give a count of 0 and not the default.
const char* const Boot = "file C:\\QMT\\TABLE.INI=[boot]\r\n shell =  Explorer.exe  \r\nquoted=\"a b\"\r\nempty=\r\n";

}  // namespace

const Table& IniTable() {
  // Rows with WineDiffers carry a second expected text and the reason for it. The step "open ... r
  // r" keeps the file open while the call runs: the write must then fail and leave the content as
  // it was, while a read still succeeds. Rows that need another path than Ini call the API
  // directly, since Write has that path built in.
  static const Table table{"ini", {
    // ---- writing ----
    {"a new file holds the section and the key",
     {},
     CALL { return Write(c, "Boot", "Shell", "C:\\Q.EXE"); }, "TRUE [Boot]\r\nShell=C:\\Q.EXE\r\n", Any},
    {"a key is replaced in its line and keeps its spelling",
     {"file C:\\QMT\\TABLE.INI=[boot]\r\nshell=Explorer.exe\r\nother=1\r\n[386Enh]\r\na=b\r\n"},
     CALL { return Write(c, "Boot", "Shell", "C:\\Q.EXE"); },
     "TRUE [boot]\r\nshell=C:\\Q.EXE\r\nother=1\r\n[386Enh]\r\na=b\r\n", Any},
    {"blanks around names do not count",
     {"file C:\\QMT\\TABLE.INI=[ boot ]\r\n  shell = Explorer.exe\r\n"},
     CALL { return Write(c, "BOOT", "SHELL", "X"); }, "TRUE [ boot ]\r\nshell=X\r\n", Any, Family::Both,
     WineDiffers{"TRUE [boot]\r\nshell=X\r\n", Any, "it writes the file anew from what it read: the blanks go"}},
    {"a new key goes after the section's last line",
     {"file C:\\QMT\\TABLE.INI=[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
     CALL { return Write(c, "A", "z", "3"); }, "TRUE [a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n", Any, Family::Both,
     WineDiffers{"TRUE [a]\r\nx=1\r\nz=3\r\n[b]\r\ny=2\r\n", Any,
                 "it writes the file anew from what it read: blank lines go"}},
    {"a new section goes at the end; LF lines become CR LF",
     {"file C:\\QMT\\TABLE.INI=[a]\nx=1"},
     CALL { return Write(c, "New", "k", "v"); }, "TRUE [a]\r\nx=1\r\n[New]\r\nk=v\r\n", Any},
    {"a NULL value deletes the key",
     {"file C:\\QMT\\TABLE.INI=[a]\r\nx=1\r\ny=2\r\n"},
     CALL { return Write(c, "a", "X", nullptr); }, "TRUE [a]\r\ny=2\r\n", Any},
    {"a NULL key deletes the section",
     {"file C:\\QMT\\TABLE.INI=[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
     CALL { return Write(c, "A", nullptr, nullptr); }, "TRUE [b]\r\ny=2\r\n", Any},
    {"comments are no keys",
     {"file C:\\QMT\\TABLE.INI=[a]\r\n;x=1\r\n"},
     CALL { return Write(c, "a", "x", "2"); }, "TRUE [a]\r\n;x=1\r\nx=2\r\n", Any},
    {"deleting from a missing file makes none",
     {},
     CALL { return Write(c, "a", "x", nullptr); }, "TRUE <none>", Any},
    {"writing to a file open without write sharing",
     {"file C:\\QMT\\TABLE.INI=[boot]\r\nshell=Explorer.exe\r\n", "open C:\\QMT\\TABLE.INI r r"},
     CALL { return Write(c, "boot", "shell", "X"); }, "FALSE [boot]\r\nshell=Explorer.exe\r\n",
     ERROR_SHARING_VIOLATION},
    {"writing in a missing folder",
     {},
     CALL { return Bool(WritePrivateProfileStringA("boot", "shell", "X", "C:\\QMT\\NODIR\\X.INI")); }, "FALSE",
     ERROR_PATH_NOT_FOUND},
    {"a bare file name lies in the Windows directory",
     {},
     CALL {
       const BOOL ok = WritePrivateProfileStringA("QMTables", "Key", "X", "qmtables.ini");
       return Join({Bool(ok), c.Read(c.WindowsDirectory() + "\\QMTABLES.INI")});
     },
     "TRUE [QMTables]\r\nKey=X\r\n", Any},

    // ---- reading ----
    {"names are found whatever their case; the value loses its blanks",
     {Boot},
     CALL { return Get("BOOT", "Shell", "none"); }, "12 Explorer.exe", Any},
    {"quotes around a value go",
     {Boot},
     CALL { return Get("boot", "quoted", "none"); }, "3 a b", Any},
    {"an empty value is no default",
     {Boot},
     CALL { return Get("boot", "empty", "none"); }, "0 ", Any},
    {"a missing key gives the default less its trailing blanks",
     {Boot},
     CALL { return Get("boot", "missing", "def  "); }, "3 def", Any},
    {"a missing section gives the default",
     {Boot},
     CALL { return Get("nosection", "shell", "none"); }, "4 none", Any},
    {"a missing file gives the default",
     {},
     CALL { return Get("boot", "shell", "none"); }, "4 none", ERROR_FILE_NOT_FOUND},
    {"a value longer than the buffer is cut to fit",
     {Boot},
     CALL { return Get("boot", "shell", "", 5); }, "4 Expl", Any},
    {"a NULL section lists the sections",
     {"file C:\\QMT\\TABLE.INI=[a]\r\nx=1\r\ny=2\r\n[b]\r\n"},
     CALL { return Get(nullptr, nullptr, ""); }, std::string("4 a\0b\0\0", 7), Any},
    {"a NULL key lists the section's keys",
     {"file C:\\QMT\\TABLE.INI=[a]\r\nx=1\r\ny=2\r\n[b]\r\n"},
     CALL { return Get("A", nullptr, ""); }, std::string("4 x\0y\0\0", 7), Any},
    {"a file that another reader holds open is read",
     {"file C:\\QMT\\TABLE.INI=[boot]\r\nshell=Explorer.exe\r\n", "open C:\\QMT\\TABLE.INI r r"},
     CALL { return Get("boot", "shell", "none"); }, "12 Explorer.exe", Any},
  }};
  return table;
}

}  // namespace tables
