// stagetime: times the two long stages of SETUP.EXE, and how fast a Cancel
// during the decoding takes effect. A benchmark helper, not a test.
//
//   stagetime.exe run <setup.exe> <destination>
//       installs into <destination> (which must not exist yet) and prints
//       "stages <ms>": from the click on "I Agree" in the licence dialog to
//       the program group dialog being shown, which is the volume assembly
//       and the extraction together; before it "volumes <ms>" (up to the
//       extraction dialog being shown) and "extraction <ms>" (the rest).
//       Then stops the installer.
//   stagetime.exe cancel <setup.exe> <destination> [delay-ms]
//       installs into <destination>; <delay-ms> (default 150) after the
//       extraction dialog appears, clicks its Cancel and prints
//       "cancel-box <ms>" (click to the exit confirmation being shown), then
//       answers Yes and prints "cancel-end <ms>" (Yes to the extraction
//       dialog being gone). Then prints the termination message
//       ("box '<text>'"), answers it and prints the installer's "exit <code>".
//
//   stagetime.exe crc <file>...
//       prints "crc <ms> <bytes>": the best of ten passes of the CRC-32 the
//       installer computes, over the files' bytes in 2048-byte pieces as the
//       two long stages take them. What the distribution block's checks cost
//       in processor time, without the noise of whole installations.
//
// Every wait gives up after 120 s with "FAIL <why>" and exit code 1. Times
// come from QueryPerformanceCounter; windows are polled every millisecond.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "qm_product.h"
#include "timing_tool.h"

using timing::Fail;
using timing::NowMs;
using timing::Program;

namespace {

constexpr DWORD GiveUpMs = 120000;
constexpr int MessageBoxTextId = 0xFFFF;

std::string TextOf(HWND window) {
  char buffer[512] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

// The text of a control of another process.
std::string ControlTextOf(HWND control) {
  char buffer[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(control, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                      &copied);
  return buffer;
}

struct Search {
  std::string caption;
  std::function<bool(HWND)> also;
  HWND found = nullptr;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(window) || TextOf(window) != search->caption) return TRUE;
  if (search->also && !search->also(window)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindShown(const std::string& caption, std::function<bool(HWND)> also = nullptr) {
  Search search{caption, std::move(also)};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Await(const std::string& caption, std::function<bool(HWND)> also = nullptr) {
  const double start = NowMs();
  for (;;) {
    if (HWND window = FindShown(caption, also)) return window;
    if (NowMs() - start > GiveUpMs) Fail("no window '" + caption + "'");
    Sleep(1);
  }
}

HWND Control(HWND window, int id) {
  const double start = NowMs();
  for (;;) {
    if (HWND control = GetDlgItem(window, id)) return control;
    if (NowMs() - start > GiveUpMs) Fail("no control " + std::to_string(id));
    Sleep(1);
  }
}

void Click(HWND window, int id) { PostMessageA(Control(window, id), BM_CLICK, 0, 0); }

// The extraction dialog: "Please Stand By..." with the uncompressing label.
bool IsExtraction(HWND window) {
  return FindWindowExA(window, nullptr, "Static", "Uncompressing the " QM_ProductName " files.") != nullptr;
}

bool IsMessageBox(HWND window) { return GetDlgItem(window, MessageBoxTextId) != nullptr; }

// Through the destination and licence dialogs; returns when "I Agree" was clicked.
double PassFirstStages(const std::string& destination) {
  HWND main = Await("Destination Directory");
  SendMessageA(Control(main, 104), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(destination.c_str()));
  Click(main, 1);
  HWND license = Await("License Agreement", [](HWND w) { return IsWindowEnabled(w) != FALSE; });
  Click(license, 1);
  return NowMs();
}

void Stop() {
  TerminateProcess(Program, 0);
  WaitForSingleObject(Program, 10000);
}

}  // namespace

// Times the CRC of the files named by argv[2..argc-1].
int TimeCrc(int argc, char** argv) {
  std::vector<unsigned char> bytes;
  for (int k = 2; k < argc; ++k) {
    FILE* file = fopen(argv[k], "rb");
    if (file == nullptr) Fail(std::string("cannot read ") + argv[k]);
    unsigned char piece[65536];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, file)) > 0) bytes.insert(bytes.end(), piece, piece + got);
    fclose(file);
  }
  constexpr size_t Piece = 2048;
  double best = 1e30;
  uint32_t crc = 0;
  for (int pass = 0; pass < 10; ++pass) {
    const double start = NowMs();
    crc = 0;
    for (size_t at = 0; at < bytes.size(); at += Piece) {
      crc = Crc32Update(crc, bytes.data() + at, bytes.size() - at < Piece ? bytes.size() - at : Piece);
    }
    const double took = NowMs() - start;
    if (took < best) best = took;
  }
  printf("crc %.2f %zu %08lx\n", best, bytes.size(), static_cast<unsigned long>(crc));
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "crc") == 0) return TimeCrc(argc, argv);
  if (argc < 4 || (strcmp(argv[1], "run") != 0 && strcmp(argv[1], "cancel") != 0)) {
    fprintf(stderr, "usage: stagetime run|cancel <setup.exe> <destination> [delay-ms] | crc <file>...\n");
    return 2;
  }
  timing::StartInstaller(argv[2]);
  const double agreed = PassFirstStages(argv[3]);
  if (strcmp(argv[1], "run") == 0) {
    Await("Please Stand By...", IsExtraction);
    const double extracting = NowMs();
    Await("Program Group");
    const double done = NowMs();
    printf("volumes %.0f\nextraction %.0f\nstages %.0f\n", extracting - agreed, done - extracting, done - agreed);
  } else {
    const DWORD delay = argc > 4 ? static_cast<DWORD>(atoi(argv[4])) : 150;
    HWND extraction = Await("Please Stand By...", IsExtraction);
    Sleep(delay);
    if (!IsWindow(extraction)) Fail("the extraction ended before the Cancel click; use a shorter delay");
    const double clicked = NowMs();
    Click(extraction, 2);
    HWND box = Await("Exit " QM_ProductName, IsMessageBox);
    printf("cancel-box %.1f\n", NowMs() - clicked);
    const double yes = NowMs();
    Click(box, IDYES);
    while (IsWindow(extraction) && IsWindowVisible(extraction)) {
      if (NowMs() - yes > GiveUpMs) Fail("the extraction dialog stayed after Yes");
      Sleep(1);
    }
    printf("cancel-end %.1f\n", NowMs() - yes);
    // The run ends as the user sees it: the termination message, then the exit.
    HWND terminated = Await(QM_ProductName, IsMessageBox);
    printf("box '%s'\n", ControlTextOf(GetDlgItem(terminated, MessageBoxTextId)).c_str());
    fflush(stdout);
    Click(terminated, IDOK);
    if (WaitForSingleObject(Program, GiveUpMs) != WAIT_OBJECT_0) Fail("the installer did not end");
    DWORD code = 0;
    GetExitCodeProcess(Program, &code);
    printf("exit %lu\n", static_cast<unsigned long>(code));
    return 0;
  }
  fflush(stdout);
  Stop();
  return 0;
}
