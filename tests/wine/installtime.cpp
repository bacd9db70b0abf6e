// installtime: times an installation from the start of the installer's
// process to every one of its files being on disk. A benchmark helper, not
// a test.
//
//   installtime.exe <file-list> <destination> <installer> [arguments]
//       starts <installer> (with [arguments], from its own folder) and polls
//       every millisecond, until each file of <file-list> (lines
//       "<size> <path>") exists at its path with its size. Our SETUP.EXE
//       writes each file under a temporary name and renames it into place
//       complete, so a file of its name and size is the whole file. When a
//       dialog of our SETUP.EXE shows (looked for every 5 ms only: every
//       look goes through Wine's server, which the installer needs too), it
//       is answered as a user in a hurry would: the destination dialog gets <destination> and OK, the
//       licence dialog "I Agree". Prints, in milliseconds from the start:
//         "first-dialog <ms>"  the destination dialog shown (ours only)
//         "agreed <ms>"        "I Agree" clicked (ours only)
//         "extraction <ms>"    the extraction dialog shown (ours only)
//         "files <ms>"         every file on disk
//       then "exit <ms>" when the installer ends by itself within 60 s after
//       that (a silent installer), or "stopped" when it is still waiting for
//       the user (ours, at its program group dialog) and is ended here.
//
// Every wait gives up after 120 s with "FAIL <why>" and exit code 1. Times
// come from QueryPerformanceCounter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qm_product.h"
#include "timing_tool.h"

using timing::Fail;
using timing::NowMs;
using timing::Program;

namespace {

constexpr double GiveUpMs = 120000;
constexpr double WindowLookMs = 5;

struct ExpectedFile {
  std::string path;
  unsigned long long size = 0;
};

std::vector<ExpectedFile> ReadList(const char* listPath) {
  FILE* list = fopen(listPath, "r");
  if (list == nullptr) Fail(std::string("cannot read ") + listPath);
  std::vector<ExpectedFile> files;
  char line[1024];
  while (fgets(line, sizeof line, list)) {
    char* end = nullptr;
    const unsigned long long size = strtoull(line, &end, 10);
    if (end == line || *end != ' ') continue;
    std::string path = end + 1;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    files.push_back({path, size});
  }
  fclose(list);
  if (files.empty()) Fail(std::string("no files listed in ") + listPath);
  return files;
}

bool OnDisk(const ExpectedFile& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.path.c_str(), GetFileExInfoStandard, &data)) return false;
  const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return size == file.size;
}

std::string TextOf(HWND window) {
  char buffer[256] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

// The shown top-level window of the installer's process with this caption.
struct Search {
  const char* caption;
  DWORD process;
  HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process || !IsWindowVisible(window) || TextOf(window) != search->caption) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindShown(const char* caption, DWORD process) {
  Search search{caption, process, nullptr};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsExtraction(HWND window) {
  return window && FindWindowExA(window, nullptr, "Static", "Uncompressing the " QM_ProductName " files.") != nullptr;
}

void Click(HWND window, int id) {
  if (HWND control = GetDlgItem(window, id)) PostMessageA(control, BM_CLICK, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: installtime <file-list> <destination> <installer> [arguments]\n");
    return 2;
  }
  const std::vector<ExpectedFile> files = ReadList(argv[1]);
  const std::string destination = argv[2];
  const std::string installer = argv[3];
  std::string arguments;
  for (int k = 4; k < argc; ++k) arguments += std::string(" ") + argv[k];

  const double start = NowMs();
  const DWORD process = timing::StartInstaller(installer, arguments);

  double firstDialog = -1, agreed = -1, extraction = -1;
  HWND answeredDestination = nullptr;
  size_t done = 0;  // the files before this one are on disk
  double lastLook = -WindowLookMs;
  for (;;) {
    const double now = NowMs();
    if (now - start > GiveUpMs) Fail("not every file arrived; the first missing: " + files[done].path);
    while (done < files.size() && OnDisk(files[done])) ++done;
    if (done == files.size()) break;
    const bool look = now - lastLook >= WindowLookMs;
    if (look) lastLook = now;
    if (look && agreed < 0) {
      HWND main = FindShown("Destination Directory", process);
      if (main && main != answeredDestination && GetDlgItem(main, 104)) {
        if (firstDialog < 0) firstDialog = now - start;
        SendMessageA(GetDlgItem(main, 104), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(destination.c_str()));
        Click(main, 1);
        answeredDestination = main;
      }
      HWND license = FindShown("License Agreement", process);
      if (license && IsWindowEnabled(license) && GetDlgItem(license, 1)) {
        Click(license, 1);
        agreed = NowMs() - start;
      }
    } else if (look && extraction < 0) {
      if (IsExtraction(FindShown("Please Stand By...", process))) extraction = now - start;
    }
    if (WaitForSingleObject(Program, 0) == WAIT_OBJECT_0) {
      // The last file may have come between the look above and the end.
      while (done < files.size() && OnDisk(files[done])) ++done;
      if (done == files.size()) break;
      Fail("the installer ended before every file arrived; the first missing: " + files[done].path);
    }
    Sleep(1);
  }
  const double filesMs = NowMs() - start;
  if (firstDialog >= 0) printf("first-dialog %.1f\n", firstDialog);
  if (agreed >= 0) printf("agreed %.1f\n", agreed);
  if (extraction >= 0) printf("extraction %.1f\n", extraction);
  printf("files %.1f\n", filesMs);
  fflush(stdout);
  if (WaitForSingleObject(Program, agreed >= 0 ? 0 : 60000) == WAIT_OBJECT_0) {
    printf("exit %.1f\n", NowMs() - start);
  } else {
    TerminateProcess(Program, 0);
    WaitForSingleObject(Program, 10000);
    printf("stopped\n");
  }
  return 0;
}
