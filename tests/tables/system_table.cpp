// The system: the version record, the process token and its privileges,
// named mutexes, and the ANSI to UTF-16 conversion.
#include "tests/tables/table.h"

namespace tables {

namespace {

// AdjustTokenPrivileges enabling SeShutdownPrivilege through a token opened
// with `access`: its result.
std::string EnableShutdown(Ctx& c, DWORD access) {
  HANDLE token = nullptr;
  // The rights in `access` do not decide whether the token opens but what it can be used for: with
  // TOKEN_QUERY alone the refusal comes later, from AdjustTokenPrivileges.
  if (!OpenProcessToken(GetCurrentProcess(), access, &token)) return "no token";
  // Kept before the lookup, so that the token is closed with the row on the early return below as
  // well.
  c.Keep(token);
  TOKEN_PRIVILEGES privileges{};
  // TOKEN_PRIVILEGES itself has room for one entry; a higher count would need a larger buffer.
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // The token knows a privilege by its LUID, so the name is turned into one first; the null system
  // name means the local machine.
  if (!LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) return "no privilege";
  // Overwrites what the calls above left, so that the code the row compares comes from
  // AdjustTokenPrivileges alone.
  SetLastError(Kept);
  // TRUE alone does not prove the privilege was enabled: the call also returns TRUE when the token
  // lacks it, with ERROR_NOT_ALL_ASSIGNED. The ERROR_SUCCESS of the enabling row tells the two
  // apart.
  return Bool(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
}

// Passes `size` on as the record's own size, which GetVersionExA checks before it fills anything
// in. The right size is 148: five DWORDs (20 bytes) and a text of 128. With 100 the call fails and
// the zeroed platform shows as 0.
std::string Version(DWORD size) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = size;
  // A statement of its own, because the fields below may be read only after the call has filled
  // them.
  const BOOL ok = GetVersionExA(&info);
  return Bool(ok) + " platform " + Num(info.dwPlatformId) + " size " + Num(info.dwOSVersionInfoSize);
}

// Shows exactly `count` units and does not stop at a zero, so a row can see a terminator or the
// units the call left untouched. The buffer must hold at least `count` units.
std::string Wide(const WCHAR* text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const bool plain = text[i] >= 0x20 && text[i] < 0x80;
    // Hex gives "0x000000E9"; from index 6 on that is "00E9", the four digits of one UTF-16 unit.
    out += plain ? std::string(1, static_cast<char>(text[i])) : "<" + Hex(text[i]).substr(6) + ">";
  }
  return out;
}

}  // namespace

const Table& SystemTable() {
  // Built on the first call and kept for the program's life. The mutex rows share one name, which
  // works because each handle is closed before the next row starts. Their ERROR_SUCCESS is a real
  // check: the runner sets Kept before the call, so CreateMutexA must have set zero itself. In the
  // terminated text, four characters and the terminator make 5, and byte E9 becomes 00E9 only
  // under an ANSI code page that maps it so, such as 1252.
  static const Table table{"system", {
    {"GetVersionExA of the NT family", {}, CALL { return Version(sizeof(OSVERSIONINFOA)); },
     "TRUE platform 2 size 148", Any, Family::Nt},
    {"GetVersionExA of the 95 family", {}, CALL { return Version(sizeof(OSVERSIONINFOA)); },
     "TRUE platform 1 size 148", Any, Family::Windows95},
    {"GetVersionExA of a record of the wrong size", {}, CALL { return Version(100); }, "FALSE platform 0 size 100",
     ERROR_INSUFFICIENT_BUFFER},
    {"the shutdown privilege's LUID",
     {},
     CALL {
       LUID luid{};
       const BOOL ok = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &luid);
       return Join({Bool(ok), Num(luid.LowPart), Num(luid.HighPart)});
     },
     "TRUE 19 0", Any, Family::Nt},
    {"a privilege that does not exist",
     {},
     CALL {
       LUID luid{};
       return Bool(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
     },
     "FALSE", code::NoSuchPrivilege, Family::Nt},
    {"the 95 family has no process token",
     {},
     CALL {
       HANDLE token = nullptr;
       return Bool(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
     },
     "FALSE", ERROR_CALL_NOT_IMPLEMENTED, Family::Windows95},
    {"privileges need a token opened for adjusting",
     {},
     CALL { return EnableShutdown(c, TOKEN_QUERY); }, "FALSE", ERROR_ACCESS_DENIED, Family::Nt},
    {"enabling the shutdown privilege",
     {},
     CALL { return EnableShutdown(c, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY); }, "TRUE", ERROR_SUCCESS, Family::Nt},
    {"a new named mutex",
     {},
     CALL {
       const HANDLE mutex = CreateMutexA(nullptr, FALSE, "QMTables mutex");
       c.Keep(mutex);
       return Handle(mutex);
     },
     "handle", ERROR_SUCCESS},
    {"a mutex of a name that is open gives another handle to it",
     {},
     CALL {
       c.Keep(CreateMutexA(nullptr, FALSE, "QMTables mutex"));
       const HANDLE again = CreateMutexA(nullptr, FALSE, "QMTables mutex");
       c.Keep(again);
       return Handle(again);
     },
     "handle", ERROR_ALREADY_EXISTS},
    {"a mutex's name goes with its last handle",
     {},
     CALL {
       CloseHandle(CreateMutexA(nullptr, FALSE, "QMTables mutex"));
       const HANDLE again = CreateMutexA(nullptr, FALSE, "QMTables mutex");
       c.Keep(again);
       return Handle(again);
     },
     "handle", ERROR_SUCCESS},
    {"a mutex in the global namespace",
     {},
     CALL {
       c.Keep(CreateMutexA(nullptr, FALSE, "Global\\QMTables mutex"));
       const HANDLE again = CreateMutexA(nullptr, FALSE, "Global\\QMTables mutex");
       c.Keep(again);
       return Handle(again);
     },
     "handle", ERROR_ALREADY_EXISTS, Family::Nt},
    {"MultiByteToWideChar counts the terminator of a terminated text",
     {},
     CALL {
       WCHAR wide[8] = {};
       const int n = MultiByteToWideChar(CP_ACP, 0, "Qu\xE9!", -1, wide, 8);
       return Join({Num(n), Wide(wide, n)});
     },
     "5 Qu<00E9>!<0000>", Any},
    {"MultiByteToWideChar without a buffer gives the length needed",
     {},
     CALL { return Num(MultiByteToWideChar(CP_ACP, 0, "abcdef", 6, nullptr, 0)); }, "6", Any},
    {"MultiByteToWideChar into a buffer too small",
     {},
     CALL {
       WCHAR small[4] = {'x', 'x', 'x', 'x'};
       return Num(MultiByteToWideChar(CP_ACP, 0, "abcdef", 6, small, 4));
     },
     "0", ERROR_INSUFFICIENT_BUFFER},
    {"MultiByteToWideChar of a counted text adds no terminator",
     {},
     CALL {
       WCHAR wide[4] = {'x', 'x', 'x', 'x'};
       const int n = MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 4);
       return Join({Num(n), Wide(wide, 4)});
     },
     "3 abcx", Any},
  }};
  return table;
}

}  // namespace tables
