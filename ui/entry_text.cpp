#include "ui/entry_text.h"

std::string ReadEntryText(HWND dialog, int id) {
  char buffer[EntryBufferSize] = {};
  SendDlgItemMessageA(dialog, id, WM_GETTEXT, EntryBufferSize, reinterpret_cast<LPARAM>(buffer));
  buffer[EntryBufferSize - 1] = 0;
  return buffer;
}

void SetEntryText(HWND dialog, int id, const std::string& text) {
  SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
