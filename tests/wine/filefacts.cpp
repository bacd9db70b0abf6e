// filefacts: reads back what Explorer and the system read from a program file
// before it runs: its version resource, its icon and its manifest.
//
//   filefacts.exe <file.exe> [<file.ico>]
//
// Prints one line per fact:
//   version=<a.b.c.d>          the fixed file version
//   product=<a.b.c.d>          the fixed product version
//   <Name>=<text>              each string of the U.S. English / Windows ANSI
//                              table (CompanyName, FileDescription, ...)
//   icon=<w>x<h>x<bits> ...    the images of the first icon group
//   manifest=<line>            each line of manifest 1, without its indent
//   drawn=<w>x<h>:same|differs each image of the first icon group, drawn
//                              as the system draws icons, against the
//                              image of the same size of <file.ico> (the
//                              file the program was built from) drawn alike
// Exit code 0 when every fact could be read, 1 otherwise (with a line
// "FAIL ..." saying why).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

// The pixels of the icon image `bytes` (an RT_ICON resource, or an image of
// an icon file) drawn with DrawIconEx at its size over grey; empty when the
// system does not make an icon of it.
std::vector<uint32_t> Drawn(const unsigned char* bytes, DWORD size, int width, int height) {
  HICON icon = CreateIconFromResourceEx(const_cast<PBYTE>(bytes), size, TRUE, 0x00030000, width, height,
                                        LR_DEFAULTCOLOR);
  if (!icon) return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<uint32_t> pixels;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<uint32_t> grey(static_cast<size_t>(width) * height, 0x808080);
    std::memcpy(bits, grey.data(), grey.size() * 4);
    if (DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL)) {
      GdiFlush();
      pixels.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + grey.size());
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  DestroyIcon(icon);
  return pixels;
}

// Each image of the module's first icon group against the icon file's image
// of the same width, height and bits.
int PrintDrawnIcons(HMODULE module, const char* iconFile) {
  std::ifstream in(iconFile, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 6) return Fail("the icon file does not read");
  LPSTR name = nullptr;
  EnumResourceNamesA(module, RT_GROUP_ICON, FirstName, reinterpret_cast<LONG_PTR>(&name));
  HRSRC group = name ? FindResourceA(module, name, RT_GROUP_ICON) : nullptr;
  const auto* bytes = group ? static_cast<const unsigned char*>(LockResource(LoadResource(module, group))) : nullptr;
  if (!bytes) return Fail("no icon group");
  const auto le16 = [](const unsigned char* p) { return p[0] | p[1] << 8; };
  const auto le32 = [](const unsigned char* p) { return static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24); };
  int status = 0;
  for (int k = 0; k < le16(bytes + 4); ++k) {
    const unsigned char* entry = bytes + 6 + 14 * k;
    const int width = entry[0] ? entry[0] : 256, height = entry[1] ? entry[1] : 256;
    HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(le16(entry + 12)), RT_ICON);
    const auto* imageBytes = image ? static_cast<const unsigned char*>(LockResource(LoadResource(module, image))) : nullptr;
    if (!imageBytes) return Fail("an icon image is missing");
    const std::vector<uint32_t> ours = Drawn(imageBytes, SizeofResource(module, image), width, height);
    std::vector<uint32_t> theirs;
    for (int f = 0; f < le16(file.data() + 4) && 6 + 16 * (f + 1) <= static_cast<int>(file.size()); ++f) {
      const unsigned char* fileEntry = file.data() + 6 + 16 * f;
      if (fileEntry[0] != entry[0] || fileEntry[1] != entry[1] || le16(fileEntry + 6) != le16(entry + 6)) continue;
      const DWORD size = le32(fileEntry + 8), at = le32(fileEntry + 12);
      if (at + size <= file.size()) theirs = Drawn(file.data() + at, size, width, height);
    }
    const bool same = !ours.empty() && ours == theirs;
    printf("drawn=%dx%d:%s\n", width, height, same ? "same" : "differs");
    status |= same ? 0 : 1;
  }
  return status;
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
  if (argc != 2 && argc != 3) {
    printf("FAIL usage: filefacts.exe <file.exe> [<file.ico>]\n");
    return 1;
  }
  int status = PrintVersion(argv[1]);
  HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return Fail("the file does not load as data");
  status |= PrintIcon(module);
  status |= PrintManifest(module);
  if (argc == 3) status |= PrintDrawnIcons(module, argv[2]);
  FreeLibrary(module);
  return status;
}
