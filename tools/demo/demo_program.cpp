// One small program of the demo product, built several times under several
// names (the main executable, the uninstaller, the Task Manager and the
// Windows-folder helper). When started it records, in a file beside itself,
// that it ran, from where, in which working folder and with which command
// line; then it shows a window with its title and closes itself after a few
// seconds, or earlier when it is closed.
//
// Built with QM_TITLE (window title), QM_RAN_FILE (name of the record file),
// QM_LOAD_HOOK (1 when the program loads the product's DLL) and QM_MAKER
// (the maker its window class and text name; the demo's by default).
#include <windows.h>

#ifndef QM_TITLE
#error QM_TITLE names the window title
#endif
#ifndef QM_RAN_FILE
#error QM_RAN_FILE names the record file
#endif
#ifndef QM_LOAD_HOOK
#define QM_LOAD_HOOK 0
#endif
#ifndef QM_MAKER
#define QM_MAKER "Brevanto"
#endif

namespace {

constexpr UINT_PTR CloseTimer = 1;
constexpr UINT LifetimeMs = 5000;  // long enough to be seen, short enough not to linger

const char* const ClassName = QM_MAKER "Demo_" QM_RAN_FILE;

void Append(HANDLE file, const char* text) {
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
}

// The product's DLL, looked for beside the program: its version text, or
// "missing".
void AppendHookVersion(HANDLE file) {
  Append(file, "dll=");
  HMODULE hook = LoadLibraryA("QMHOOK.DLL");
  const char* version = nullptr;
  if (hook != nullptr) {
    using VersionProc = const char* (*)();
    auto proc = reinterpret_cast<VersionProc>(reinterpret_cast<void*>(GetProcAddress(hook, "QmVersion")));
    if (proc != nullptr) version = proc();
  }
  Append(file, version != nullptr ? version : "missing");
  Append(file, "\r\n");
  if (hook != nullptr) FreeLibrary(hook);
}

void RecordRun() {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  char record[MAX_PATH + 16];
  lstrcpynA(record, program, MAX_PATH);
  char* slash = nullptr;
  for (char* p = record; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') slash = p;
  }
  if (slash != nullptr) slash[1] = '\0';
  lstrcatA(record, QM_RAN_FILE);
  HANDLE file = CreateFileA(record, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, cwd);
  Append(file, "ran=" QM_TITLE "\r\nprogram=");
  Append(file, program);
  Append(file, "\r\ncwd=");
  Append(file, cwd);
  Append(file, "\r\ncommandline=");
  Append(file, GetCommandLineA());
  Append(file, "\r\n");
  if (QM_LOAD_HOOK) AppendHookVersion(file);
  CloseHandle(file);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == CloseTimer) DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      static const char text[] = QM_TITLE " - " QM_MAKER " demonstration build";
      TextOutA(dc, 16, 16, text, lstrlenA(text));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  RecordRun();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = ClassName;
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, ClassName, QM_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 200,
                                nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, show);
  UpdateWindow(window);
  SetTimer(window, CloseTimer, LifetimeMs, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
