// filefacts: reads back what Explorer and the system read from a program file
// before it runs: its version resource, its icon and its manifest.
//
//   filefacts.exe <file.exe>
//
// Prints one line per fact:
//   version=<a.b.c.d>          the fixed file version
//   product=<a.b.c.d>          the fixed product version
//   <Name>=<text>              each string of the U.S. English / Windows ANSI
//                              table (CompanyName, FileDescription, ...)
//   icon=<w>x<h>x<bits> ...    the images of the first icon group
//   manifest=<line>            each line of manifest 1, without its indent
// Exit code 0 when every fact could be read, 1 otherwise (with a line
// "FAIL ..." saying why).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int Fail(const char* what) {
  printf("FAIL %s (error %lu)\n", what, static_cast<unsigned long>(GetLastError()));
  return 1;
}

std::string Numbers(DWORD high, DWORD low) {
  char text[64];
  snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(high)),
           static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
           static_cast<unsigned long>(LOWORD(low)));
  return text;
}

int PrintVersion(const char* file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
  if (size == 0) return Fail("no version resource");
  std::vector<char> info(size);
  if (!GetFileVersionInfoA(file, 0, size, info.data())) return Fail("GetFileVersionInfoA");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed) {
    return Fail("no fixed file information");
  }
  printf("version=%s\n", Numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
  printf("product=%s\n", Numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
  for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                           "OriginalFilename", "ProductName", "ProductVersion"}) {
    const std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
    char* text = nullptr;
    if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || !text) {
      printf("%s is missing\n", name);
      continue;
    }
    printf("%s=%s\n", name, text);
  }
  return 0;
}

BOOL CALLBACK FirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  *reinterpret_cast<LPSTR*>(found) = name;
  return FALSE;
}

// The icon group's directory: 6 bytes, then 14 per image (width, height,
// colours, reserved, planes, bits, size, id).
int PrintIcon(HMODULE module) {
  LPSTR name = nullptr;
  EnumResourceNamesA(module, RT_GROUP_ICON, FirstName, reinterpret_cast<LONG_PTR>(&name));
  if (!name) return Fail("no icon group");
  HRSRC group = FindResourceA(module, name, RT_GROUP_ICON);
  const auto* bytes = group ? static_cast<const unsigned char*>(LockResource(LoadResource(module, group))) : nullptr;
  if (!bytes) return Fail("the icon group does not load");
  const int count = bytes[4] | bytes[5] << 8;
  std::string line = "icon=";
  for (int k = 0; k < count; ++k) {
    const unsigned char* entry = bytes + 6 + 14 * k;
    const int width = entry[0] ? entry[0] : 256, height = entry[1] ? entry[1] : 256;
    const int bits = entry[6] | entry[7] << 8;
    line += (k ? " " : "") + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bits);
  }
  printf("%s\n", line.c_str());
  return 0;
}

int PrintManifest(HMODULE module) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  const char* bytes = found ? static_cast<const char*>(LockResource(LoadResource(module, found))) : nullptr;
  if (!bytes) return Fail("no manifest 1");
  const std::string text(bytes, SizeofResource(module, found));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    printf("manifest=%s\n", first == std::string::npos ? "" : line.c_str() + first);
    at = end + 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    printf("FAIL usage: filefacts.exe <file.exe>\n");
    return 1;
  }
  int status = PrintVersion(argv[1]);
  HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return Fail("the file does not load as data");
  status |= PrintIcon(module);
  status |= PrintManifest(module);
  FreeLibrary(module);
  return status;
}
