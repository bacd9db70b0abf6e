/*
 * Reads and replaces an entry's text through window messages, sizing the buffer from the length
 * the control reports.
 */
#include "ui/entry_text.h"

std::string ReadEntryText(HWND dialog, int id) {
  const LRESULT length = SendDlgItemMessageA(dialog, id, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return "";
  // WM_GETTEXT counts the terminating zero in its size: 5 characters need 6.
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  const LRESULT got =
      SendDlgItemMessageA(dialog, id, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(&buffer[0]));
  buffer.resize(got > 0 && static_cast<size_t>(got) < buffer.size() ? static_cast<size_t>(got) : 0);
  return buffer;
}

void SetEntryText(HWND dialog, int id, const std::string& text) {
  SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
