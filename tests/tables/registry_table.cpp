// The registry: keys made and opened whatever the case of their names,
// string values and their sizes, and the rights a key was opened with.
// Reg* calls return their error; GetLastError() is not theirs.
#include <cstdint>

#include "tests/tables/table.h"

namespace tables {

namespace {

// The scratch key, relative to HKEY_CURRENT_USER. The setup strings name it in full as
// HKCU\Software\QMTables and must stay in step with it.
constexpr const char* Key = "Software\\QMTables";

// The rights in sam are asked for the key being made, not for root. That is why a parent opened
// with KEY_READ, which lacks the right to create subkeys, is expected to give "5 NULL" although
// the default here is full access.
std::string Created(HKEY root, const char* subKey, REGSAM sam = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  // Zero is neither of the two documented dispositions, so a successful call that left it unset
  // would show as " disposition 0".
  DWORD disposition = 0;
  const LONG status = RegCreateKeyExA(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key,
                                      &disposition);
  // The handle decides, not the status, so one handed out along with an error would be closed too.
  // The pointer itself keeps its value and can still be compared below.
  if (key != nullptr) RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Join({Num(status), (key == nullptr ? "NULL" : "key")});
  return Num(status) + (disposition == REG_CREATED_NEW_KEY     ? " created"
                        : disposition == REG_OPENED_EXISTING_KEY ? " opened"
                                                                 : " disposition " + Num(disposition));
}

std::string Opened(HKEY root, const char* subKey, REGSAM sam) {
  // A dummy that is not null, so that "NULL" in the result can only come from the call itself. The
  // row for a missing key relies on this with "2 NULL".
  HKEY key = reinterpret_cast<HKEY>(static_cast<uintptr_t>(1));
  const LONG status = RegOpenKeyExA(root, subKey, 0, sam, &key);
  const std::string text = Num(status) + " " + (key == nullptr ? "NULL" : "key");
  // After a failure key may still hold the dummy, which must not be closed, so here the status
  // decides.
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return text;
}

// RegQueryValueExA of `name` in the scratch key opened with `sam`: the
// status, type and size, and the data when a buffer of `room` bytes is given.
std::string Query(const char* name, DWORD room, REGSAM sam = KEY_READ) {
  HKEY key = nullptr;
  // Words instead of a number, so that a failed preparation cannot pass for the status of the call
  // under test.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, Key, 0, sam, &key) != ERROR_SUCCESS) return "cannot open the key";
  // The caller's room must not exceed these 64 bytes.
  char data[64] = {};
  // The 99 is a marker that would show up in the text if the call left the type unset. The size
  // goes in as the room available and comes out as the bytes stored or needed.
  DWORD type = 99, size = room;
  // A room of 0 passes no buffer, which asks for the size alone and succeeds: C:\Program Files has
  // 16 characters, and with the terminator the size is 17.
  const LONG status = RegQueryValueExA(key, name, nullptr, &type, room ? reinterpret_cast<LPBYTE>(data) : nullptr,
                                       &size);
  RegCloseKey(key);
  // What a failed query leaves in type and size is no part of its contract.
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return Num(status);
  // ERROR_MORE_DATA gets here as well, because its size is the one needed: a room of 8 gives "234
  // type 1 size 17".
  std::string text = Num(status) + " type " + Num(type) + " size " + Num(size);
  // The size counts the terminator, so the zero becomes part of the text. The expected strings
  // therefore give their length: 17 characters up to the data and 17 of data make 34.
  if (room && status == ERROR_SUCCESS) text += " " + std::string(data, size);
  return text;
}

std::string SetString(const char* name, const char* value, REGSAM sam = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, Key, 0, sam, &key) != ERROR_SUCCESS) return "cannot open the key";
  // The size of a REG_SZ value has to include its terminator: C:\Menus has 8 characters, so 9
  // bytes are stored and Query reports size 9. The value must not be null, as its length is taken
  // here. An empty name sets the unnamed value, which Query reads back with a null name.
  const LONG status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                     static_cast<DWORD>(std::string(value).size() + 1));
  RegCloseKey(key);
  return Num(status);
}

// The numbers of subkeys and values of a key, by RegQueryInfoKeyA.
std::string Counts(const char* subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "cannot open the key";
  // Zero is a valid count, so the start value is one that no row expects.
  DWORD subKeys = 99, values = 99;
  const LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                                       nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return Join({Num(status), Num(subKeys), Num(values)});
}

// The row that deletes twice relies on the braced list running from left to right: the first call
// gives 0, the second gives 2 for a value already gone, and Counts then finds the key itself still
// there with "0 0 0".
std::string DeleteValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, Key, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return "cannot open the key";
  const LONG status = RegDeleteValueA(key, name);
  RegCloseKey(key);
  return Num(status);
}

// The part after the bar is a value to set in the key, name before the equals sign and data after
// it.
const char* const Dir = "reg HKCU\\Software\\QMTables|ProgramFilesDir=C:\\Program Files";

}  // namespace

const Table& RegistryTable() {
  // The numbers in the expected texts are the returned statuses: 0 for success, 2 for not found, 5
  // for access denied and 234 for more data. Rows about a refused change look again afterwards, to
  // show that the old value or the subkey is still there.
  static const Table table{"registry", {
    {"RegCreateKeyExA makes a missing key, with its parents",
     {},
     CALL { return Created(HKEY_CURRENT_USER, "Software\\QMTables\\Brevanto\\Quelmar!"); }, "0 created", Any},
    {"RegCreateKeyExA opens an existing key whatever the case of its name",
     {"reg HKCU\\Software\\QMTables\\Brevanto\\Quelmar!"},
     CALL { return Created(HKEY_CURRENT_USER, "SOFTWARE\\qmtables\\BREVANTO\\quelmar!"); }, "0 opened", Any},
    {"RegCreateKeyExA below a key opened for reading",
     {"reg HKCU\\Software\\QMTables"},
     CALL {
       HKEY parent = nullptr;
       RegOpenKeyExA(HKEY_CURRENT_USER, Key, 0, KEY_READ, &parent);
       const std::string text = Created(parent, "Child");
       RegCloseKey(parent);
       return text;
     },
     "5 NULL", Any, Family::Both,
     WineDiffers{"0 created", Any, "it does not check the rights of the parent key"}},
    {"RegOpenKeyExA of an existing key",
     {"reg HKCU\\Software\\QMTables\\Brevanto"},
     CALL { return Opened(HKEY_CURRENT_USER, "software\\QMTABLES\\brevanto", KEY_READ); }, "0 key", Any},
    {"RegOpenKeyExA of a missing key clears the handle",
     {"reg HKCU\\Software\\QMTables\\Brevanto"},
     CALL { return Opened(HKEY_CURRENT_USER, "Software\\QMTables\\Brevanto\\Quelmar", KEY_READ); }, "2 NULL", Any},
    {"the roots are apart",
     {"reg HKCU\\Software\\QMTables\\Brevanto"},
     CALL { return Opened(HKEY_LOCAL_MACHINE, "Software\\QMTables\\Brevanto", KEY_READ); }, "2 NULL", Any},
    {"the size of a string counts its terminator",
     {Dir},
     CALL { return Query("programfilesdir", 0); }, "0 type 1 size 17", Any},
    {"a buffer too small gets ERROR_MORE_DATA and the size needed",
     {Dir},
     CALL { return Query("ProgramFilesDir", 8); }, "234 type 1 size 17", Any},
    {"a roomy buffer gets the string and its terminator",
     {Dir},
     CALL { return Query("ProgramFilesDir", 32); }, std::string("0 type 1 size 17 C:\\Program Files\0", 34), Any},
    {"a missing value",
     {Dir},
     CALL { return Query("Missing", 32); }, "2", Any},
    {"querying through a key opened without KEY_QUERY_VALUE",
     {Dir},
     CALL { return Query("ProgramFilesDir", 32, KEY_SET_VALUE); }, "5", Any},
    {"a value set is found whatever the case of its name",
     {"reg HKCU\\Software\\QMTables"},
     CALL { return Join({SetString("LNKDir", "C:\\Menus"), Query("lnkdir", 32)}); },
     std::string("0 0 type 1 size 9 C:\\Menus\0", 27), Any},
    {"the unnamed value",
     {"reg HKCU\\Software\\QMTables"},
     CALL { return Join({SetString("", "default"), Query(nullptr, 32)}); },
     std::string("0 0 type 1 size 8 default\0", 26), Any},
    {"setting through a key opened for reading",
     {Dir},
     CALL { return Join({SetString("ProgramFilesDir", "X", KEY_READ), Query("ProgramFilesDir", 32)}); },
     std::string("5 0 type 1 size 17 C:\\Program Files\0", 36), Any},
    {"RegQueryInfoKeyA counts the subkeys and the values",
     {Dir, "reg HKCU\\Software\\QMTables\\Brevanto"},
     CALL { return Counts(Key); }, "0 1 1", Any},
    {"RegDeleteValueA removes a value whatever the case of its name, once",
     {Dir},
     CALL { return Join({DeleteValue("PROGRAMFILESDIR"), DeleteValue("ProgramFilesDir"), Counts(Key)}); },
     "0 2 0 0 0", Any},
    {"RegDeleteKeyA removes a key without subkeys, values and all",
     {"reg HKCU\\Software\\QMTables\\Brevanto|LNKDir=C:\\Menus"},
     CALL {
       return Join({Num(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QMTables\\brevanto")),
                    Opened(HKEY_CURRENT_USER, "Software\\QMTables\\Brevanto", KEY_READ)});
     },
     "0 2 NULL", Any},
    {"RegDeleteKeyA refuses a key that has subkeys",
     {"reg HKCU\\Software\\QMTables\\Brevanto\\Quelmar!"},
     CALL {
       return Join({Num(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QMTables\\Brevanto")),
                    Opened(HKEY_CURRENT_USER, "Software\\QMTables\\Brevanto\\Quelmar!", KEY_READ)});
     },
     "5 0 key", Any},
    {"a root needs no closing",
     {},
     CALL { return Num(RegCloseKey(HKEY_CURRENT_USER)); }, "0", Any},
  }};
  return table;
}

}  // namespace tables
