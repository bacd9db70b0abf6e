// The simulated system: version, process token and privileges, the restart
// request, program start and code-page conversion. The OS family comes from
// the test's Config; the requests are recorded for the test to inspect.
#include <cstring>

#include "platform/sim/sim_kernel.h"

namespace {

// Stands in for the parts of the system that depend on the OS family, and records requests instead
// of carrying them out. A restart on the NT family takes a fixed order of calls: open the process
// token, look up the shutdown privilege, enable it, then ask for the restart. The steps meet in
// one static state, whose privilege flag AdjustTokenPrivileges sets and ExitWindowsEx tests.
// Failures leave their code in the last error for the caller to read.
constexpr DWORD kErrorNoSuchPrivilege = 1313;
constexpr DWORD kErrorPrivilegeNotHeld = 1314;
constexpr DWORD kShutdownPrivilegeLuid = 19;  // the system's LUID of SeShutdownPrivilege
constexpr DWORD kOsVersionInfoExSize = 156;   // the extended record is accepted too

// A process token opened by OpenProcessToken.
struct SimToken : SimObject {
  // The rights asked for at opening, tested when the token is used to change privileges.
  DWORD access = 0;
};

struct SystemState {
  std::vector<sim::ShellExecuteCall> shellExecutes;
  int rebootRequests = 0;
  // Held for the process and not in the token, so it stays set after the token's handle is closed.
  bool shutdownEnabled = false;
};

SystemState& System() {
  static SystemState state;
  return state;
}

bool NtFamily() { return sim::detail::TheWorld().config.ntFamily; }

}  // namespace

namespace sim::detail {

void ResetSystem() {
  System() = SystemState{};
  ResetCom();
  ResetModules();
}

}  // namespace sim::detail

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (info == nullptr ||
      (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) && info->dwOSVersionInfoSize != kOsVersionInfoExSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  // Clearing starts behind the size field and ends with the basic record, so the caller's size
  // survives and nothing beyond the basic record is written.
  std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, sizeof(OSVERSIONINFOA) - sizeof(DWORD));
  if (NtFamily()) {  // Windows 2000
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 2195;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  } else {  // Windows 98
    info->dwMajorVersion = 4;
    info->dwMinorVersion = 10;
    // This family packs the version into the high word: 0x04 and 0x0A repeat the 4 and 10 above,
    // and the low word 0x07CE is build 1998.
    info->dwBuildNumber = 0x040A07CE;
    info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  }
  info->dwOSVersionInfoSize = size;
  return TRUE;
}

HANDLE GetCurrentProcess() { return sim::detail::ProcessPseudoHandle(); }

BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (token == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = nullptr;
  if (!NtFamily()) {  // the 95 family has no security tokens
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  // The pseudo handle from GetCurrentProcess is the one process known here.
  if (process != sim::detail::ProcessPseudoHandle()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* t = new SimToken;
  t->access = access;
  *token = sim::detail::AddHandle(t);
  return TRUE;
}

BOOL LookupPrivilegeValueA(LPCSTR, LPCSTR name, PLUID luid) {
  if (!NtFamily()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  if (name == nullptr || luid == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Other privileges don't exist in the simulation, so their names fail as unknown.
  if (sim::detail::FoldCase(name) != sim::detail::FoldCase(SE_SHUTDOWN_NAME)) {
    SetLastError(kErrorNoSuchPrivilege);
    return FALSE;
  }
  luid->LowPart = kShutdownPrivilegeLuid;
  luid->HighPart = 0;
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD, PTOKEN_PRIVILEGES,
                           LPDWORD returnLength) {
  auto* t = sim::detail::HandleAs<SimToken>(token);
  if (t == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A token opened merely to query can't change privileges.
  if (!(t->access & TOKEN_ADJUST_PRIVILEGES)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (returnLength) *returnLength = 0;
  // Disabling everything takes precedence, and the list in state is then not read.
  if (disableAll) {
    System().shutdownEnabled = false;
  } else if (state != nullptr) {
    for (DWORD i = 0; i < state->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& p = state->Privileges[i];
      // Entries for other privileges are passed over without an error. If the list names this one
      // twice, the last entry decides.
      if (p.Luid.LowPart == kShutdownPrivilegeLuid && p.Luid.HighPart == 0) {
        System().shutdownEnabled = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
      }
    }
  }
  // Callers of this function check the last error even after TRUE, because Win32 reports
  // privileges it could not assign that way. A stale code from an earlier call would look like
  // such a failure.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ExitWindowsEx(UINT flags, DWORD) {
  // The NT family refuses a restart unless the caller enabled its shutdown
  // privilege first.
  if (NtFamily() && !System().shutdownEnabled) {
    SetLastError(kErrorPrivilegeNotHeld);
    return FALSE;
  }
  // Other ways of leaving Windows succeed too, but aren't counted.
  if (flags & EWX_REBOOT) ++System().rebootRequests;
  return TRUE;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT show) {
  // Null arguments are recorded as empty strings, and the texts are copied, so the caller's
  // buffers may go away afterwards.
  System().shellExecutes.push_back(
      {verb ? verb : "", file ? file : "", params ? params : "", dir ? dir : "", show});
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));  // above 32: started
}

int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int length, LPWSTR wide, int wideLength) {
  // A null output buffer is accepted when its length is 0, which is how a caller asks for the
  // size.
  if (text == nullptr || wideLength < 0 || (wideLength > 0 && wide == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The simulated ANSI code page is Latin-1: each byte is one UTF-16 unit.
  const int count = length < 0 ? static_cast<int>(std::strlen(text)) + 1 : length;
  // With a length of -1, "abc" counts as 4 units because the terminator is included. With an
  // explicit length of 3 it is 3, and no terminator is written.
  if (wideLength == 0) return count;
  if (count > wideLength) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The step through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (int i = 0; i < count; ++i) wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
  return count;
}

namespace sim {

// Refers to the live list: later calls show up in it, and ResetSystem empties it.
const std::vector<ShellExecuteCall>& ShellExecutes() { return System().shellExecutes; }
int RebootRequests() { return System().rebootRequests; }
bool ShutdownPrivilegeEnabled() { return System().shutdownEnabled; }

}  // namespace sim
