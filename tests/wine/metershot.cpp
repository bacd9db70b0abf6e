// metershot: photographs the two long stages of SETUP.EXE while their
// progress meter is part way, for the walkthrough.
//
//   metershot.exe      (no arguments: the driver's "start" passes none)
//
// Started before the installer. Waits for the copying dialog ("Please Stand
// By..." with the label "Installing the <product> files."), watches the bar
// inside its frame control (101) until it is partly red, and captures the
// whole screen into shots\03-copying.bmp beside this program; then the same
// for the uncompressing dialog into shots\04-uncompressing.bmp. The stages
// may be over in a tenth of a second, so the bar is sampled every
// millisecond and the screen taken at once, without waiting for anything to
// settle. Prints one line per stage ("shot <file> at <n>%" or "missed
// <stage>") and ends when both are done, when the program group dialog
// shows, or after ten minutes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qm_product.h"
#include "screen_capture.h"

namespace {

constexpr DWORD GiveUpMs = 600000;
constexpr int FrameId = 101;
// The bar counts as part way from this share of red.
constexpr double LeastFill = 0.08;

struct Stage {
  const char* label;
  const char* file;
  const char* name;
  // The screen is taken again each time the bar has moved, until its red
  // share passes this; the last picture is kept. The copying is over in a
  // tenth of a second: its picture is taken as late as possible, when the
  // rest of the screen has had the most time to repaint.
  double latest;
};

const Stage Stages[] = {
    {"Installing the " QM_ProductName " files.", "03-copying.bmp", "copying", 0.92},
    {"Uncompressing the " QM_ProductName " files.", "04-uncompressing.bmp", "uncompressing", 0.6},
};

std::string Folder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\') + 1) + "shots\\";
}

struct Search {
  const char* label;
  HWND found;
};

BOOL CALLBACK MatchStage(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (!IsWindowVisible(window) || lstrcmpA(caption, "Please Stand By...") != 0) return TRUE;
  if (!FindWindowExA(window, nullptr, "Static", search->label)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindStage(const char* label) {
  Search search{label, nullptr};
  EnumWindows(MatchStage, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The share of the bar's middle row that is red, or -1 when the bar is not
// drawn there (no white part and no red part) or the frame control itself
// is not painted yet (its dark top edge missing: the dialog has not had its
// first paint, which would wipe the bar again). One grab of the frame.
double RedShare(HWND frame) {
  RECT r{};
  if (!GetWindowRect(frame, &r)) return -1;
  const std::vector<DWORD> pixels = GrabScreen(r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (pixels.empty() || width < 8 || height < 3) return -1;
  int dark = 0;
  for (int x = 2; x < width - 2; ++x) {
    const DWORD p = pixels[static_cast<size_t>(x)];
    dark += (p & 0xFF) < 160 && ((p >> 8) & 0xFF) < 160 && ((p >> 16) & 0xFF) < 160;
  }
  if (dark < (width - 4) * 9 / 10) return -1;
  int red = 0, white = 0;
  const DWORD* row = &pixels[static_cast<size_t>(height / 2) * width];
  for (int x = 0; x < width; ++x) {
    const DWORD p = row[x];
    const int b = p & 0xFF, g = (p >> 8) & 0xFF, rr = (p >> 16) & 0xFF;
    if (rr > 200 && g < 60 && b < 60) ++red;
    if (rr > 240 && g > 240 && b > 240) ++white;
  }
  if (red + white < width / 2) return -1;
  return static_cast<double>(red) / (red + white);
}

bool GroupShown() {
  HWND group = FindWindowA(nullptr, "Program Group");
  return group && IsWindowVisible(group);
}

}  // namespace

int main() {
  const std::string folder = Folder();
  CreateDirectoryA(folder.c_str(), nullptr);
  const DWORD start = GetTickCount();
  for (const Stage& stage : Stages) {
    HWND dialog = nullptr;
    while (!(dialog = FindStage(stage.label)) && !GroupShown() && GetTickCount() - start < GiveUpMs) Sleep(1);
    std::vector<DWORD> picture;
    double pictured = 0, last = -1;
    while (dialog && IsWindow(dialog) && IsWindowVisible(dialog) && GetTickCount() - start < GiveUpMs) {
      HWND frame = GetDlgItem(dialog, FrameId);
      const double share = frame ? RedShare(frame) : -1;
      if (share > stage.latest) break;
      if (share >= LeastFill && share != last) {
        picture = GrabWholeScreen();
        pictured = last = share;
      }
      Sleep(1);
    }
    const std::string path = folder + stage.file;
    const bool shot = !picture.empty() && SaveScreenBmp(picture, path);
    if (shot) printf("shot %s at %.0f%%\n", path.c_str(), pictured * 100);
    if (!shot) printf("missed %s\n", stage.name);
    fflush(stdout);
  }
  return 0;
}
