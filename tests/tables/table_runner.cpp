// Runs the rows of the tables: set-up, call, comparison. Only Win32 calls,
// so that the same code runs on the simulation and on the system.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/tables/table.h"

namespace tables {

namespace {

// Registration and creation find each other by this name, so a later row can use the class an
// earlier row registered.
constexpr const char* WindowClass = "QMTableWindow";

// Leaves GetLastError() as it found it.
class KeepLastError {
 public:
  // Declare it as the first local of a function: locals are destroyed in reverse order, so the
  // saved code is then put back after every other clean-up.
  KeepLastError() : saved_(GetLastError()) {}
  // Runs after the return value has been built, so calls made for that value cannot disturb the
  // last error either.
  ~KeepLastError() { SetLastError(saved_); }

 private:
  DWORD saved_;
};

// Procedure of the table window. What it does not answer itself goes to DefWindowProcA, which
// gives the window its standard behaviour, such as storing its text and being destroyed on
// WM_CLOSE.
LRESULT CALLBACK TableWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A answer that can be foretold shows that a message really got here: 21 dispatched gives 42.
  // The window table defines the same message number for itself, so the two must change together.
  if (message == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Gives fewer than `count` words when the line runs out, and callers tell a malformed line by that
// size. "STATIC 12 0x0 old text" with a count of 4 gives "STATIC", "12", "0x0" and "old text".
std::vector<std::string> Words(const std::string& line, size_t count) {
  // The first count-1 words, then the rest of the line as the last one.
  std::vector<std::string> words;
  size_t at = 0;
  // Adding 1 on the left avoids count - 1, which would wrap round for a count of 0.
  while (words.size() + 1 < count) {
    const size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) return words;
    size_t end = line.find(' ', start);
    // The word ends the line; with `at` at the line's end the next search finds nothing and the
    // function returns.
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  // Only the blanks before the last word are dropped. Blanks inside it or after it belong to the
  // text, so an item or a control's caption may contain them.
  const size_t start = line.find_first_not_of(' ', at);
  if (start != std::string::npos) words.push_back(line.substr(start));
  return words;
}

// Makes the folder `path` and every missing parent; true when it exists after.
bool MakeFolders(const std::string& path) {
  // Starts behind "C:\" so that the root is not taken for a folder. For "C:\QMT\DIR" the first
  // backslash found is at 6, which gives "C:\QMT"; the next search finds none and the whole path
  // is made last. Parents must come first, because CreateDirectoryA makes one level only.
  for (size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
    const std::string part = path.substr(0, at);
    // The result is ignored, as the call also fails for a folder that is already there. A bare
    // drive such as "C:" is passed over.
    if (!part.empty() && part.back() != ':') CreateDirectoryA(part.c_str(), nullptr);
    // Must come before the loop's step: npos + 1 is 0 and would start the search again from the
    // front.
    if (at == std::string::npos) break;
  }
  // Success is judged by what exists now, whoever made it; a plain file of that name does not
  // count as a folder.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Looks for letters, not whole words, so "rw" and "wr" mean the same and a text with neither
// letter gives no access.
DWORD AccessOf(const std::string& text) {
  DWORD access = 0;
  if (text.find('r') != std::string::npos) access |= GENERIC_READ;
  if (text.find('w') != std::string::npos) access |= GENERIC_WRITE;
  return access;
}

// As with the access letters, order does not matter: "rwd" sets all three flags, and a text
// without r, w or d shares nothing.
DWORD ShareOf(const std::string& text) {
  DWORD share = 0;
  if (text.find('r') != std::string::npos) share |= FILE_SHARE_READ;
  if (text.find('w') != std::string::npos) share |= FILE_SHARE_WRITE;
  if (text.find('d') != std::string::npos) share |= FILE_SHARE_DELETE;
  return share;
}

// "a\r\nb" as "a\\r\\nb": results and differences on one line.
std::string Printable(const std::string& text) {
  // For reading only, not for turning back: a backslash in the text is not doubled, so a real line
  // end and the two characters backslash and n look alike.
  std::string out;
  for (char c : text) {
    // Plain char may be signed; without the cast a byte such as E9 would be negative, count as
    // below 32 and print with too many digits.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\0') {
      out += "\\0";
    } else if (u < 32 || u >= 127) {
      // Room for the four characters of an escape such as \xE9 and the terminator.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Names the two markers, which as decimal numbers would look like error codes in a failure text.
std::string ErrorText(DWORD error) {
  if (error == Kept) return "kept";
  if (error == Any) return "any";
  return Num(error);
}

// Lower-case letters are refused, so a name in mixed case does not pass as a generated one. The
// dot is refused too, since the caller has already split the name there.
bool IsShortNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up are accepted whatever their case, since their meaning depends on the code
  // page.
  if (u >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminator of its text, so a zero byte has to be ruled out separately.
  return std::strchr("$%'-_@~`!(){}^#&", c) != nullptr && c != '\0';
}

}  // namespace

// ---- the context of a row ------------------------------------------------------

Ctx::~Ctx() {
  // Closes what the row left open before the next row's world is made; an open file could keep its
  // folder from being removed. A failed open may be in the list, hence the test for both failure
  // values.
  for (HANDLE handle : handles_) {
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
  }
  // The row may have destroyed the window itself; the call then merely fails, and its result is
  // not used.
  if (window_ != nullptr) DestroyWindow(window_);
  // Last, and only to balance a CoInitialize that succeeded.
  if (com_) CoUninitialize();
}

HANDLE Ctx::Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  KeepLastError keep;
  HANDLE handle = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Stored whether or not the open worked; the destructor passes over INVALID_HANDLE_VALUE.
  handles_.push_back(handle);
  return handle;
}

// Takes over the closing of the handle. Duplicates are not looked for, so the same handle value
// must be given once only; two handles to one mutex are different values and both belong here.
void Ctx::Keep(HANDLE handle) { handles_.push_back(handle); }

// Needed after a row's own CloseHandle: the system may give the same value to a later handle, and
// the destructor would then close that one or close twice. Every entry of this value goes; an
// unknown handle changes nothing.
void Ctx::Forget(HANDLE handle) {
  handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
}

std::string Ctx::Read(const std::string& path) {
  KeepLastError keep;
  // Shares everything, so that a file the row still holds open can be read. A handle of the row
  // that does not share reading still makes this open fail.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Kept apart from an empty file, which gives an empty text.
  if (file == INVALID_HANDLE_VALUE) return "<none>";
  std::string bytes;
  char buffer[4096];
  // A successful read of 0 bytes marks the end: a file of 5000 bytes comes as 4096, 904 and 0.
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

std::string Ctx::Listing(const std::string& pattern) {
  KeepLastError keep;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  // Differs from an empty folder listed with "*", where "." and ".." match and are dropped,
  // leaving an empty text.
  if (search == INVALID_HANDLE_VALUE) return "<none>";
  std::vector<std::string> names;
  // FindFirstFileA has already delivered the first entry, so the body runs before FindNextFileA is
  // asked.
  do {
    const std::string name = data.cFileName;
    // In a do loop, continue goes to the condition, so the next entry is still fetched.
    if (name == "." || name == "..") continue;
    names.push_back(name + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "/" : ""));
  } while (FindNextFileA(search, &data));
  // A search handle needs FindClose, not CloseHandle, so it must not go through Keep.
  FindClose(search);
  return SortedList(names);
}

HWND Ctx::Control(int id) const {
  // GetDlgItem sets the last error for a missing control, which would otherwise hide the code of
  // the call under test.
  KeepLastError keep;
  return GetDlgItem(window_, id);
}

std::string Ctx::Link(const std::string& path) {
  KeepLastError keep;
  return backend_.Link(path);
}

void Ctx::ChangeDirectory(const std::string& dir) {
  KeepLastError keep;
  backend_.ChangeDirectory(dir);
}

std::string Ctx::WindowsDirectory() {
  KeepLastError keep;
  char buffer[MAX_PATH] = {};
  const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
  // On success the length excludes the terminator and is below the buffer's size. A larger value
  // is the size needed, with no usable text in the buffer, and 0 is a failure; both give an empty
  // text.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// Splits the line at its first blank into verb and rest. Each branch returns an empty text on
// success, and RunRow fails the row on anything else. Lines build on earlier ones: "control" needs
// "window", and "item" needs its "control".
std::string Ctx::SetUp(const std::string& line) {
  const std::string verb = line.substr(0, line.find(' '));
  // A verb alone, such as "com", has no blank behind it; a substr from beyond the line's end would
  // throw.
  const std::string rest = line.size() > verb.size() ? line.substr(verb.size() + 1) : std::string();
  if (verb == "file") {
    // The first '=' divides the line, so the bytes may contain more of them but the path may not.
    const size_t equals = rest.find('=');
    if (equals == std::string::npos) return "no '=' in the file line";
    const std::string path = rest.substr(0, equals);
    const std::string bytes = rest.substr(equals + 1);
    if (!MakeFolders(path.substr(0, path.rfind('\\')))) return "cannot make the folder of " + path;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "cannot create " + path + ", error " + Num(GetLastError());
    DWORD written = 0;
    // Written by length, so zero bytes inside the text reach the file and an empty text makes an
    // empty file.
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The file was opened without sharing, so it must be closed before the row can open it.
    CloseHandle(file);
    return ok && written == bytes.size() ? "" : "cannot write " + path;
  }
  if (verb == "dir") return MakeFolders(rest) ? "" : "cannot make " + rest;
  if (verb == "open") {
    // PATH is the first word here and so cannot contain a blank.
    const std::vector<std::string> words = Words(rest, 3);
    if (words.size() != 3) return "open needs PATH ACCESS SHARE";
    const HANDLE handle = Open(words[0], AccessOf(words[1]), words[2] == "-" ? 0 : ShareOf(words[2]));
    return handle == INVALID_HANDLE_VALUE ? "cannot open " + words[0] + ", error " + Num(GetLastError()) : "";
  }
  if (verb == "cd") {
    backend_.ChangeDirectory(rest);
    return "";
  }
  if (verb == "reg") {
    HKEY root = nullptr;
    if (rest.compare(0, 5, "HKCU\\") == 0) root = HKEY_CURRENT_USER;
    if (rest.compare(0, 5, "HKLM\\") == 0) root = HKEY_LOCAL_MACHINE;
    if (root == nullptr) return "reg needs HKCU\\ or HKLM\\";
    const size_t bar = rest.find('|');
    // The key starts at 5, behind "HKCU\" or "HKLM\". In "HKCU\Software\QMTables|Name=Text" the
    // bar is at 22, so 22 - 5 = 17 characters make "Software\QMTables".
    const std::string key = rest.substr(5, bar == std::string::npos ? std::string::npos : bar - 5);
    HKEY opened = nullptr;
    // Makes missing parent keys too and opens a key that exists, so several lines may put values
    // into one key. Registry calls return their error code instead of setting the last error.
    LONG status = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &opened, nullptr);
    if (status != ERROR_SUCCESS) return "cannot create the key " + key + ", error " + Num(status);
    if (bar != std::string::npos) {
      const std::string assignment = rest.substr(bar + 1);
      const size_t equals = assignment.find('=');
      // Without an '=' the whole assignment is the name, and the value is an empty text.
      const std::string name = assignment.substr(0, equals);
      const std::string value = equals == std::string::npos ? "" : assignment.substr(equals + 1);
      // The length of a REG_SZ value includes its terminator, hence the 1 added to the size.
      status = RegSetValueExA(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1));
    }
    // Comes before the status is looked at, so the key is closed whether or not the value was set.
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? "" : "cannot set the value, error " + Num(status);
  }
  if (verb == "com") {
    // FAILED lets S_FALSE through, the answer when COM is already initialized on this thread; that
    // success needs its CoUninitialize too.
    if (FAILED(CoInitialize(nullptr))) return "CoInitialize failed";
    com_ = true;
    return "";
  }
  if (verb == "window") {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TableWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = WindowClass;
    RegisterClassA(&windowClass);  // fails once it is registered: that is fine
    // Without WS_VISIBLE the window stays hidden, and as a bare WS_POPUP it has no frame, so its
    // client area is the full 300 x 200.
    window_ = CreateWindowExA(0, WindowClass, "Table", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    return window_ != nullptr ? "" : "cannot create the table window, error " + Num(GetLastError());
  }
  if (verb == "control") {
    const std::vector<std::string> words = Words(rest, 4);
    if (words.size() < 3 || window_ == nullptr) return "control needs CLASS ID STYLE [TEXT] after window";
    const int id = std::atoi(words[1].c_str());
    // Base 16 accepts the style with or without "0x" in front.
    const DWORD style = static_cast<DWORD>(std::strtoul(words[2].c_str(), nullptr, 16));
    const std::string text = words.size() == 4 ? words[3] : std::string();
    // For a child window the menu parameter carries the control's id, by which GetDlgItem and
    // SendDlgItemMessageA find it later.
    HWND control =
        CreateWindowExA(0, words[0].c_str(), text.c_str(), WS_CHILD | style, 5, 6, 100, 50, window_,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), GetModuleHandleA(nullptr), nullptr);
    if (control == nullptr) return "cannot create the control, error " + Num(GetLastError());
    // Only a control that was really made is noted; "item" lines look up its class here.
    classes_.emplace_back(id, words[0]);
    return "";
  }
  if (verb == "item") {
    const std::vector<std::string> words = Words(rest, 2);
    if (words.size() != 2) return "item needs ID TEXT";
    const int id = std::atoi(words[0].c_str());
    for (const auto& [controlId, cls] : classes_) {
      if (controlId != id) continue;
      // List and combo boxes use different message numbers for the same task. The class name is
      // compared exactly, so a combo box must be written "COMBOBOX" in its set-up line.
      const UINT message = cls == "COMBOBOX" ? CB_ADDSTRING : LB_ADDSTRING;
      SendDlgItemMessageA(window_, id, message, 0, reinterpret_cast<LPARAM>(words[1].c_str()));
      return "";
    }
    return "no list or combo box " + words[0];
  }
  // A misspelt verb fails the row instead of letting it run on half a set-up.
  return "unknown set-up '" + verb + "'";
}

// ---- running a row ---------------------------------------------------------------

Outcome RunRow(const Row& row, Backend& backend) {
  if (!backend.Fresh(row.family)) return {Outcome::Skip, "the system is not of this row's family"};
  // Declared outside the block because they must outlive the context, whose destructor makes
  // system calls that can change the last error. The code is therefore fetched inside the block
  // and compared after it.
  std::string result;
  DWORD error = 0;
  {
    Ctx ctx(backend);
    // Also fails when the folder is already there, so a world that was not emptied shows up before
    // the call runs.
    if (!CreateDirectoryA(Root, nullptr)) {
      return {Outcome::Fail, "set-up: cannot create " + std::string(Root) + ", error " + Num(GetLastError())};
    }
    for (const std::string& line : row.setup) {
      const std::string why = ctx.SetUp(line);
      // Returning from here still destroys the context, so whatever the earlier lines opened is
      // released.
      if (!why.empty()) return {Outcome::Fail, "set-up '" + Printable(line) + "': " + why};
    }
    // Comes after the whole set-up, whose calls leave codes of their own. If the row's call sets
    // nothing, this value is still there afterwards and matches an expected Kept.
    SetLastError(Kept);
    result = row.call(ctx);
    // Nothing may come between the call and this line, or its code could be overwritten.
    error = GetLastError();
  }
  // Wine's own expectation replaces both the text and the error code; under Wine such a row fails
  // if Wine behaves like Windows.
  const bool wine = row.wine && backend.IsWine();
  const std::string& expected = wine ? row.wine->result : row.result;
  const DWORD expectedError = wine ? row.wine->error : row.error;
  std::string difference;
  if (result != expected) {
    difference = "result '" + Printable(result) + "', expected '" + Printable(expected) + "'";
  }
  // Text and code are checked independently, so one failure can report both: "result 'FALSE',
  // expected 'TRUE'; last error 5, expected kept".
  if (expectedError != Any && error != expectedError) {
    if (!difference.empty()) difference += "; ";
    difference += "last error " + ErrorText(error) + ", expected " + ErrorText(expectedError);
  }
  if (!difference.empty()) return {Outcome::Fail, difference};
  return {Outcome::Pass, wine ? std::string("Wine differs from Windows here: ") + row.wine->why : ""};
}

// The order here is the order of the list callers get. Pointers are handed out, so each table must
// outlive the list.
std::vector<const Table*> AllTables() {
  return {&FilesTable(), &FindTable(), &IniTable(), &RegistryTable(), &ComTable(), &WindowTable(), &SystemTable()};
}

// ---- texts of results ---------------------------------------------------------------

std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  // The blank depends on what has been gathered so far: empty parts at the front vanish, while one
  // in the middle leaves two blanks, as in "a", "", "b".
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

std::string Bool(BOOL value) { return value ? "TRUE" : "FALSE"; }

// A handle's value changes from run to run, so a row can only state which of the three kinds it
// got.
std::string Handle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return "INVALID_HANDLE_VALUE";
  return handle == nullptr ? "NULL" : "handle";
}

std::string Window(HWND window) { return window == nullptr ? "NULL" : "window"; }

std::string Num(long long value) { return std::to_string(value); }

// Always ten characters, so callers can cut the last four digits with substr(6).
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

std::string Guid(const GUID& id) {
  char text[48];
  // The first two bytes of Data4 stand before the last dash and the other six behind it. The text
  // is 38 characters long and fits with its terminator.
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

std::string ShortShape(const std::string& path) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t dot = part.find('.');
    const std::string base = part.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : part.substr(dot + 1);
    // Each condition keeps an ordinary name from being replaced. "QUELMA~1" and "QUELMA~1.REG"
    // pass; "quelma~1" fails on its case, "QUELMARS~1" on its ten characters, and a second dot
    // fails in the extension. The number behind the "~" depends on the names already in the
    // folder, so replacing the base makes results comparable.
    const bool generated = part.find('~') != std::string::npos && !base.empty() && base.size() <= 8 &&
                           ext.size() <= 3 && ext.find('.') == std::string::npos &&
                           std::all_of(base.begin(), base.end(), IsShortNameChar) &&
                           std::all_of(ext.begin(), ext.end(), IsShortNameChar);
    out += generated ? "<8.3>" + (ext.empty() ? "" : "." + ext) : part;
    if (end == std::string::npos) break;
    // Added only when another component follows, so a path ending in a backslash keeps it and
    // gains none otherwise.
    out += '\\';
    start = end + 1;
  }
  return out;
}

std::string SortedList(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Compares upper-case copies, so the names keep their own case in the result. Names that
    // differ only in case count as equal, and their order is then not fixed.
    std::string fa = a, fb = b;
    // toupper is undefined for negative values other than EOF, hence the cast for bytes from 0x80
    // up.
    for (char& c : fa) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : fb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return fa < fb;
  });
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

}  // namespace tables
