// Times, under Wine, what one look into the thread's message queue costs:
// the call the long stages make after every block (PeekMessageA, PM_REMOVE,
// on an empty queue), the other ways to ask whether anything is waiting,
// and for scale a call that stays in the process. Each is timed over
// `count` calls (first argument, default 3000) with a visible window of
// the thread on the screen, after the queue has been emptied. Prints one
// line per call: "<name> <microseconds per call>".
#include "timing_tool.h"

namespace {

void Empty() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

template <class Call>
void Time(const char* name, int count, Call call) {
  Empty();
  const double start = timing::NowMs();
  for (int i = 0; i < count; ++i) call();
  printf("%s %.3f\n", name, 1000.0 * (timing::NowMs() - start) / count);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 3000;
  if (count <= 0) timing::Fail("the count must be a positive number");
  HWND window = CreateWindowExA(0, "STATIC", "queue check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 120,
                                nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) timing::Fail("cannot make a window");
  // Let the window's first messages (its paint, the activation) come and go.
  for (int i = 0; i < 20; ++i) {
    Empty();
    Sleep(10);
  }
  MSG message;
  Time("PeekMessageA", count, [&] { PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); });
  Time("GetQueueStatus", count, [] { GetQueueStatus(QS_ALLINPUT); });
  Time("GetInputState", count, [] { GetInputState(); });
  Time("MsgWaitForMultipleObjects", count, [] { MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT); });
  Time("SendMessageA", count, [&] { SendMessageA(window, WM_NULL, 0, 0); });
  Time("GetTickCount", count, [] { GetTickCount(); });
  DestroyWindow(window);
  return 0;
}
