// simtables: runs the tables of Win32 calls (tests/tables/) against the
// system, the same rows the native tests run against the simulation.
//
//   simtables.exe [TABLE[/TEXT] ...]   every row of the named tables (all
//                                      without names); with /TEXT only the
//                                      rows whose description holds TEXT
//
// The rows work in the scratch folder C:\QMT, under the keys
// Software\QMTables of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE and in
// windows of their own; the program empties them before each row and
// removes them at the end. It refuses to start when C:\QMT exists already
// (it is not its own). One line per row:
//   PASS <table>: <what the row checks>
//   FAIL <table>: <what the row checks>: <the difference>
//   SKIP <table>: <what the row checks>: <why>
// then "rows: N passed, N failed, N skipped". Exit code 0 when no row failed,
// 1 when one did, 2 when the rows could not run.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tables/table.h"

namespace {

using tables::Family;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Removes the file or folder tree at `path`.
void RemoveTree(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name != "." && name != "..") RemoveTree(path + "\\" + name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

// Removes the key `path` of `root` with every key below it.
void RemoveKeyTree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  std::vector<std::string> children;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, size);
  }
  RegCloseKey(key);
  for (const std::string& child : children) RemoveKeyTree(root, path + "\\" + child);
  RegDeleteKeyA(root, path.c_str());
}

Family SystemFamily() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? Family::Nt : Family::Windows95;
}

class SystemBackend : public tables::Backend {
 public:
  SystemBackend() : family_(SystemFamily()) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    windowsIni_ = std::string(windows) + "\\QMTABLES.INI";
  }

  bool Fresh(Family family) override {
    if (family != Family::Both && family != family_) return false;
    Clean();
    return true;
  }

  // Leaves nothing of the rows behind.
  void Clean() {
    SetCurrentDirectoryA("C:\\");
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    RemoveTree(tables::Root);
    RemoveKeyTree(HKEY_CURRENT_USER, tables::RegRoot);
    RemoveKeyTree(HKEY_LOCAL_MACHINE, tables::RegRoot);
    // The profile calls may keep the file cached: empty it through them first.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, windowsIni_.c_str());
    DeleteFileA(windowsIni_.c_str());
  }

  void ChangeDirectory(const std::string& dir) override { SetCurrentDirectoryA(dir.c_str()); }

  bool IsWine() const override { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

  std::string Link(const std::string& path) override {
    wchar_t wide[MAX_PATH] = {};
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return "<none>";
    CoInitialize(nullptr);
    std::string text = "<none>";
    IShellLinkA* link = nullptr;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(wide, STGM_READ))) {
      char target[MAX_PATH] = {};
      char dir[MAX_PATH] = {};
      int show = 0;
      // SLGP_RAWPATH: the path as stored, without expanding or resolving it.
      link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
      link->GetWorkingDirectory(dir, MAX_PATH);
      link->GetShowCmd(&show);
      text = std::string("path=") + target + ";dir=" + dir + ";show=" + std::to_string(show);
    }
    if (persist) persist->Release();
    if (link) link->Release();
    CoUninitialize();
    return text;
  }

 private:
  Family family_;
  std::string windowsIni_;
};

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  setvbuf(stdout, nullptr, _IONBF, 0);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (Exists(tables::Root)) {
    printf("FAIL %s exists already: it is not this program's scratch folder\n", tables::Root);
    return 2;
  }
  SystemBackend backend;
  int passed = 0, failed = 0, skipped = 0;
  for (const tables::Table* table : tables::AllTables()) {
    for (const tables::Row& row : table->rows) {
      bool wanted = argc == 1;
      for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t slash = arg.find('/');
        wanted = wanted || (arg.substr(0, slash) == table->name &&
                            (slash == std::string::npos || std::strstr(row.what, arg.c_str() + slash + 1)));
      }
      if (!wanted) continue;
      const tables::Outcome outcome = tables::RunRow(row, backend);
      const char* word = outcome.kind == tables::Outcome::Pass   ? "PASS"
                         : outcome.kind == tables::Outcome::Fail ? "FAIL"
                                                                 : "SKIP";
      printf("%s %s: %s%s%s\n", word, table->name, row.what, outcome.detail.empty() ? "" : ": ",
             outcome.detail.c_str());
      (outcome.kind == tables::Outcome::Pass ? passed : outcome.kind == tables::Outcome::Fail ? failed : skipped)++;
    }
  }
  backend.Clean();
  printf("rows: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
  return failed == 0 ? 0 : 1;
}
