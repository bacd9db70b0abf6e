// lnkcheck: reads back what the installer left for the system's own readers.
//
//   lnkcheck.exe link <file.lnk>   loads the shell link through IShellLinkA and
//                                  prints "path=...", "workdir=...", "show=N"
//   lnkcheck.exe short <path>      prints the path's short (8.3) form
//
// Exit code 0 when it could read what was asked, 1 otherwise (with a line
// "FAIL ..." saying why).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what, HRESULT hr = S_OK) {
  if (hr != S_OK) {
    printf("FAIL %s (0x%08lX)\n", what, static_cast<unsigned long>(hr));
  } else {
    printf("FAIL %s\n", what);
  }
  return 1;
}

int ShowLink(const char* file) {
  wchar_t wide[MAX_PATH] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, file, -1, wide, MAX_PATH)) return Fail("the link's name does not convert");
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) return Fail("CoInitialize", hr);
  int status = 0;
  IShellLinkA* link = nullptr;
  IPersistFile* persist = nullptr;
  hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                        reinterpret_cast<void**>(&link));
  if (FAILED(hr)) {
    status = Fail("no shell link object", hr);
  } else if (FAILED(hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    status = Fail("no IPersistFile", hr);
  } else if (FAILED(hr = persist->Load(wide, STGM_READ))) {
    status = Fail("the link does not load", hr);
  } else {
    char path[MAX_PATH] = {};
    char dir[MAX_PATH] = {};
    int show = 0;
    // SLGP_RAWPATH: the path as stored, without expanding or resolving it.
    link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->GetWorkingDirectory(dir, MAX_PATH);
    link->GetShowCmd(&show);
    printf("path=%s\nworkdir=%s\nshow=%d\n", path, dir, show);
  }
  if (persist) persist->Release();
  if (link) link->Release();
  CoUninitialize();
  return status;
}

int ShowShortPath(const char* path) {
  char shortPath[MAX_PATH] = {};
  DWORD length = GetShortPathNameA(path, shortPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return Fail("no short form");
  printf("%s\n", shortPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc == 3 && strcmp(argv[1], "link") == 0) return ShowLink(argv[2]);
  if (argc == 3 && strcmp(argv[1], "short") == 0) return ShowShortPath(argv[2]);
  printf("FAIL usage: lnkcheck link <file.lnk> | lnkcheck short <path>\n");
  return 2;
}
