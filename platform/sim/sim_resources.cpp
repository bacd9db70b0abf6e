// Simulated resources of the program's module: the logo bitmap and the
// dialog templates of the installer's resource scripts (sim_rc.cpp).
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/sim/sim_internal.h"

using namespace sim::detail;

namespace {

// Answers the resource calls without real resource data: names are checked against the one bitmap
// and the known dialog templates, and what comes back from finding and loading is a token that
// says yes or no.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

}  // namespace

// A number passed as a resource name sits in the low 16 bits of the pointer. It has to be sorted
// out before the name is read as a string.
static bool IsIntResource(LPCSTR p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

// The "logo" bitmap and its larger sizes, as resources/setup.rc holds them.
struct LogoBitmapResource {
  const char* name;
  int width, height;
};
const LogoBitmapResource LogoBitmaps[] = {{"LOGO", 204, 66}, {"LOGO150", 306, 99}, {"LOGO200", 408, 132}};

static const LogoBitmapResource* FindLogo(LPCSTR name) {
  if (!name || IsIntResource(name)) return nullptr;
  for (const LogoBitmapResource& logo : LogoBitmaps) {
    if (Upper(name) == logo.name) return &logo;
  }
  return nullptr;
}

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR name) {
  const LogoBitmapResource* logo = FindLogo(name);
  return logo ? MakeBitmap(logo->width, logo->height) : nullptr;
}

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
  if (!name || IsIntResource(name)) return nullptr;
  const auto fake = reinterpret_cast<HRSRC>(static_cast<uintptr_t>(0x1000));
  if (type == RT_DIALOG) return FindDialogTemplate(name) ? fake : nullptr;
  if (type == RT_BITMAP) return FindLogo(name) ? fake : nullptr;
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC res) {
  return res ? reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(0x2000)) : nullptr;
}

// FALSE is how this call reports success.
BOOL FreeResource(HGLOBAL) { return FALSE; }

