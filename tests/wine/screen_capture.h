// Screen pictures for the Wine helper programs (the driver and metershot):
// grab a rectangle of the screen and save the whole screen as a BMP file.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

// The pixels of screen rectangle r, 32 bits each (0x00RRGGBB), top row
// first; empty when r is empty or the screen cannot be read.
inline std::vector<DWORD> GrabScreen(const RECT& r) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  std::vector<DWORD> pixels;
  if (width <= 0 || height <= 0) return pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = memory ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY)) {
      GdiFlush();
      const DWORD* p = static_cast<const DWORD*>(bits);
      pixels.assign(p, p + static_cast<size_t>(width) * height);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The whole screen, as GrabScreen gives it.
inline std::vector<DWORD> GrabWholeScreen() {
  return GrabScreen(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

// Writes a whole-screen picture from GrabWholeScreen as a 24-bit BMP file;
// false when the picture is not the screen's size or the file cannot be
// written.
inline bool SaveScreenBmp(const std::vector<DWORD>& pixels, const std::string& path) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  if (pixels.empty() || pixels.size() != static_cast<size_t>(width) * height) return false;
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  BITMAPFILEHEADER header = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as a BMP file stores it
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = stride * height;
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof header + sizeof info;
  header.bfSize = header.bfOffBits + info.biSizeImage;
  std::vector<unsigned char> rows(info.biSizeImage, 0);
  for (int y = 0; y < height; ++y) {
    unsigned char* out = &rows[static_cast<size_t>(height - 1 - y) * stride];
    for (int x = 0; x < width; ++x) {
      const DWORD p = pixels[static_cast<size_t>(y) * width + x];
      out[3 * x] = p & 0xFF;
      out[3 * x + 1] = (p >> 8) & 0xFF;
      out[3 * x + 2] = (p >> 16) & 0xFF;
    }
  }
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(&header, sizeof header, 1, file) == 1 && fwrite(&info, sizeof info, 1, file) == 1 &&
                 fwrite(rows.data(), rows.size(), 1, file) == 1;
  return fclose(file) == 0 && written;
}
