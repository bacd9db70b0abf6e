// The simulated registry: a tree of keys in memory under HKEY_CURRENT_USER
// and HKEY_LOCAL_MACHINE, with key and value names compared without regard
// to case and the Win32 results of the Reg* calls.
#include <cstring>
#include <map>
#include <memory>

#include "platform/sim/sim_kernel.h"

namespace {


// `data` holds the raw bytes as written, including zeros and any terminator, so its size is the
// size the Reg* calls report.
struct Value {
  std::string name;  // as first written
  DWORD type = REG_NONE;
  std::string data;
};

// Children are held by pointer so that a node keeps its address while the map around it changes;
// open keys refer to nodes by that address. The folded names are the map keys, and `name` keeps
// the original spelling.
struct Node {
  std::string name;  // as first created
  std::map<std::string, std::unique_ptr<Node>> children;  // by folded name
  std::map<std::string, Value> values;                    // by folded name
};

// A root without an entry in `writeDenied` can be written.
struct RegistryState {
  Node currentUser, localMachine;
  std::map<uintptr_t, bool> writeDenied;  // by root
};

RegistryState& Registry() {
  static RegistryState state;
  return state;
}

}  // namespace

// An open key: the node it names and the rights it was opened with.
struct SimKey_ {
  // Borrowed from the tree: closing the key does not free the node.
  Node* node;
  // Kept because write denial is set per root and has to be checked again on later calls through
  // this key.
  HKEY root;
  // Checked on each query or write through the key, not just when it is opened. The predefined
  // roots have no such record and pass these checks.
  REGSAM sam;
};

namespace {

// The predefined roots are fixed handle values and not pointers to a SimKey_. Code that reads
// `key->sam` or `key->node` must rule them out first.
bool IsRoot(HKEY key) { return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE; }

Node* RootNode(HKEY key) {
  if (key == HKEY_CURRENT_USER) return &Registry().currentUser;
  if (key == HKEY_LOCAL_MACHINE) return &Registry().localMachine;
  return nullptr;
}

// The node and root of an open key or a root; nullptr for anything else.
Node* NodeOf(HKEY key, HKEY* root) {
  if (IsRoot(key)) {
    *root = key;
    return RootNode(key);
  }
  if (key == nullptr) return nullptr;
  *root = key->root;
  return key->node;
}

// Uses find and not [], so that asking leaves no entry behind.
bool WritesDenied(HKEY root) {
  auto& denied = Registry().writeDenied;
  auto it = denied.find(reinterpret_cast<uintptr_t>(root));
  return it != denied.end() && it->second;
}

// The two rights that count as writing. A key opened for reading alone can still be opened under a
// root whose writes are denied.
bool AsksToWrite(REGSAM sam) { return (sam & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0; }

// Empty parts are dropped, so "A\\B\" with a doubled and a trailing separator gives A and B. A
// null or empty path gives no parts, which callers take as the key itself.
std::vector<std::string> SplitKeyPath(const char* path) {
  std::vector<std::string> parts;
  if (path == nullptr) return parts;
  std::string part;
  for (const char* p = path;; ++p) {
    // The terminator is handled like a separator first, so that the last part is stored before the
    // loop ends.
    if (*p == '\\' || *p == '\0') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  return parts;
}

// The parts of `subKey` as the program sees them: a 32-bit program on
// 64-bit Windows (Config::wow64) that opens HKEY_LOCAL_MACHINE\Software
// without KEY_WOW64_64KEY is shown Software\Wow6432Node instead.
std::vector<std::string> ViewedKeyPath(HKEY key, const char* subKey, REGSAM sam) {
  std::vector<std::string> parts = SplitKeyPath(subKey);
  // "Software\Acme" becomes Software\Wow6432Node\Acme, while a path that already names Wow6432Node
  // is left alone. Only paths given from the root itself are redirected, since `key` must be
  // HKEY_LOCAL_MACHINE. RegSetString, RegGetString and their kin skip this step, so a test sees
  // the real tree and has to spell out Wow6432Node.
  const bool redirected = sim::detail::TheWorld().config.wow64 && key == HKEY_LOCAL_MACHINE &&
                          (sam & KEY_WOW64_64KEY) == 0 && !parts.empty() &&
                          sim::detail::FoldCase(parts[0]) == sim::detail::FoldCase("Software") &&
                          (parts.size() < 2 || sim::detail::FoldCase(parts[1]) != sim::detail::FoldCase("Wow6432Node"));
  if (redirected) parts.insert(parts.begin() + 1, "Wow6432Node");
  return parts;
}

int OpenKeys = 0;  // kept across Reset: keys of an earlier world may still be closed

// Counts the key as open; RegCloseKey has to be called once for each to bring the count back and
// free the record.
HKEY NewKey(Node* node, HKEY root, REGSAM sam) {
  ++OpenKeys;
  return new SimKey_{node, root, sam};
}

}  // namespace

namespace sim::detail {

// Drops the whole tree and the write denials. Keys still open lose their nodes and may then only
// be closed, which RegCloseKey does without touching the node.
void ResetRegistry() { Registry() = RegistryState{}; }

int OpenKeyCount() { return OpenKeys; }

}  // namespace sim::detail

// Walks the path and creates what is missing at any level. Even a path that exists in full returns
// a new handle, with its own rights.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM sam, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY root = nullptr;
  Node* node = NodeOf(key, &root);
  if (node == nullptr) return ERROR_INVALID_HANDLE;
  if (subKey != nullptr && subKey[0] == '\\') return ERROR_INVALID_PARAMETER;
  const auto parts = ViewedKeyPath(key, subKey, sam);
  bool created = false;
  for (const auto& part : parts) {
    // The [] puts an empty slot into the map if the key is missing; it must be filled or erased
    // before returning, because other walks follow child pointers without a null check.
    auto& child = node->children[sim::detail::FoldCase(part)];
    if (!child) {
      // Rights matter only when something has to be created: an existing path can be walked
      // through a key without KEY_CREATE_SUB_KEY.
      if (WritesDenied(root) || (!IsRoot(key) && !(key->sam & KEY_CREATE_SUB_KEY))) {
        node->children.erase(sim::detail::FoldCase(part));
        return ERROR_ACCESS_DENIED;
      }
      child = std::make_unique<Node>();
      child->name = part;
      // One new level is enough for the disposition to say "created", even if the levels above
      // existed.
      created = true;
    }
    node = child.get();
  }
  // For a path that existed in full no denial has been noticed yet, so a request for write rights
  // is refused here.
  if (AsksToWrite(sam) && WritesDenied(root)) return ERROR_ACCESS_DENIED;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewKey(node, root, sam);
  return ERROR_SUCCESS;
}

// Creates nothing: the first missing part ends the walk with "not found". A null or empty `subKey`
// opens the same node again with the rights now asked for.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM sam, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY root = nullptr;
  Node* node = NodeOf(key, &root);
  if (node == nullptr) return ERROR_INVALID_HANDLE;
  for (const auto& part : ViewedKeyPath(key, subKey, sam)) {
    auto it = node->children.find(sim::detail::FoldCase(part));
    if (it == node->children.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    node = it->second.get();
  }
  if (AsksToWrite(sam) && WritesDenied(root)) return ERROR_ACCESS_DENIED;
  *result = NewKey(node, root, sam);
  return ERROR_SUCCESS;
}

// Supports the usual two steps: first ask for the size with a null `data`, then fetch the bytes.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  HKEY root = nullptr;
  Node* node = NodeOf(key, &root);
  if (node == nullptr) return ERROR_INVALID_HANDLE;
  if (!IsRoot(key) && !(key->sam & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  // A null name means the key's default value, which is stored under the empty name.
  auto it = node->values.find(sim::detail::FoldCase(name ? name : ""));
  if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  // The type is set before the size is looked at, so the caller learns it even when the result is
  // ERROR_MORE_DATA.
  if (type) *type = v.type;
  if (size == nullptr) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(v.data.size());
  if (data == nullptr) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  // The buffer stays untouched and the caller learns the size to retry with: "abc" stored with its
  // terminator needs 4, so a size of 3 fails and comes back as 4.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, v.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Does the write itself; RegSetValueExA wraps it so that the change is counted in one place
// whichever way this returns.
static LONG RegSetValueExAUncounted(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  HKEY root = nullptr;
  Node* node = NodeOf(key, &root);
  if (node == nullptr) return ERROR_INVALID_HANDLE;
  if (WritesDenied(root) || (!IsRoot(key) && !(key->sam & KEY_SET_VALUE))) return ERROR_ACCESS_DENIED;
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  const std::string valueName = name ? name : "";
  Value& v = node->values[sim::detail::FoldCase(valueName)];
  // Overwriting a value keeps the spelling of its name from the first write, while type and data
  // are replaced.
  if (v.name.empty()) v.name = valueName;
  v.type = type;
  v.data.assign(reinterpret_cast<const char*>(data), size);
  return ERROR_SUCCESS;
}

// Done is reached on success only, so a refused write is not reported as a change. The two delete
// calls below follow the same pattern.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  sim::detail::ChangeCount change;
  const LONG result = RegSetValueExAUncounted(key, name, reserved, type, data, size);
  if (result == ERROR_SUCCESS) change.Done();
  return result;
}

// Closing a root succeeds and leaves the count alone, as roots are not made by NewKey.
LONG RegCloseKey(HKEY key) {
  if (IsRoot(key)) return ERROR_SUCCESS;
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  --OpenKeys;
  delete key;
  return ERROR_SUCCESS;
}

// Needs the same right as setting a value. Deleting a value that is not there is an error, told by
// erase returning 0.
static LONG RegDeleteValueAUncounted(HKEY key, LPCSTR name) {
  HKEY root = nullptr;
  Node* node = NodeOf(key, &root);
  if (node == nullptr) return ERROR_INVALID_HANDLE;
  if (WritesDenied(root) || (!IsRoot(key) && !(key->sam & KEY_SET_VALUE))) return ERROR_ACCESS_DENIED;
  return node->values.erase(sim::detail::FoldCase(name ? name : "")) ? ERROR_SUCCESS
                                                                     : static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
  sim::detail::ChangeCount change;
  const LONG result = RegDeleteValueAUncounted(key, name);
  if (result == ERROR_SUCCESS) change.Done();
  return result;
}

static LONG RegDeleteKeyAUncounted(HKEY key, LPCSTR subKey) {
  HKEY root = nullptr;
  Node* node = NodeOf(key, &root);
  if (node == nullptr) return ERROR_INVALID_HANDLE;
  const auto parts = SplitKeyPath(subKey);
  // An empty path would mean the key itself, which cannot be deleted this way.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  // Stops one short of the last part, because the erase below needs the parent's map.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto it = node->children.find(sim::detail::FoldCase(parts[i]));
    if (it == node->children.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    node = it->second.get();
  }
  auto it = node->children.find(sim::detail::FoldCase(parts.back()));
  if (it == node->children.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  // A key that still has subkeys is refused, so a tree has to be deleted from the leaves up.
  // Values are no obstacle and go with the key. The rights of the handle are not consulted.
  if (WritesDenied(root) || !it->second->children.empty()) return ERROR_ACCESS_DENIED;
  node->children.erase(it);
  return ERROR_SUCCESS;
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  sim::detail::ChangeCount change;
  const LONG result = RegDeleteKeyAUncounted(key, subKey);
  if (result == ERROR_SUCCESS) change.Done();
  return result;
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR cls, LPDWORD clsSize, LPDWORD reserved, LPDWORD subKeys, LPDWORD maxSubKey,
                      LPDWORD maxClass, LPDWORD values, LPDWORD maxValueName, LPDWORD maxValue, LPDWORD security,
                      PFILETIME lastWrite) {
  // Throws so that a caller asking for anything else stops at once and does not go on with
  // variables that were never filled.
  if (cls || clsSize || reserved || maxSubKey || maxClass || maxValueName || maxValue || security || lastWrite) {
    throw sim::ScriptError("RegQueryInfoKeyA: the simulation fills only the numbers of subkeys and values");
  }
  HKEY root = nullptr;
  Node* node = NodeOf(key, &root);
  if (node == nullptr) return ERROR_INVALID_HANDLE;
  if (!IsRoot(key) && !(key->sam & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (subKeys) *subKeys = static_cast<DWORD>(node->children.size());
  if (values) *values = static_cast<DWORD>(node->values.size());
  return ERROR_SUCCESS;
}

namespace sim {

// For tests that prepare the registry: it creates missing keys and ignores write denial, so a
// protected root can still be given content. It does not pass through ChangeCount, so the setup is
// not counted as a change by the program.
void RegSetString(HKEY root, const std::string& keyPath, const std::string& name, const std::string& value) {
  Node* node = RootNode(root);
  if (node == nullptr) throw ScriptError("not a registry root");
  for (const auto& part : SplitKeyPath(keyPath.c_str())) {
    auto& child = node->children[detail::FoldCase(part)];
    if (!child) {
      child = std::make_unique<Node>();
      child->name = part;
    }
    node = child.get();
  }
  Value& v = node->values[detail::FoldCase(name)];
  if (v.name.empty()) v.name = name;
  v.type = REG_SZ;
  // The terminator is stored as part of the data, as programs usually write it: "abc" takes 4
  // bytes.
  v.data = value + '\0';
}

// Follows the path without creating anything, so that looking leaves the tree as it was. An empty
// path gives the root.
static const Node* FindNode(HKEY root, const std::string& keyPath) {
  const Node* node = RootNode(root);
  if (node == nullptr) return nullptr;
  for (const auto& part : SplitKeyPath(keyPath.c_str())) {
    auto it = node->children.find(detail::FoldCase(part));
    if (it == node->children.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

std::optional<std::string> RegGetString(HKEY root, const std::string& keyPath, const std::string& name) {
  const Node* node = FindNode(root, keyPath);
  if (node == nullptr) return std::nullopt;
  auto it = node->values.find(detail::FoldCase(name));
  if (it == node->values.end()) return std::nullopt;
  // Other types give no result, so a test can tell a wrong type from an empty text.
  if (it->second.type != REG_SZ && it->second.type != REG_EXPAND_SZ) return std::nullopt;
  const std::string& data = it->second.data;
  // Cuts at the first zero. If the program stored no terminator, find returns npos and the whole
  // data is returned.
  return data.substr(0, data.find('\0'));
}

std::optional<DWORD> RegGetDword(HKEY root, const std::string& keyPath, const std::string& name) {
  const Node* node = FindNode(root, keyPath);
  if (node == nullptr) return std::nullopt;
  auto it = node->values.find(detail::FoldCase(name));
  // The size is checked as well as the type, since RegSetValueExA stores whatever length it is
  // given.
  if (it == node->values.end() || it->second.type != REG_DWORD || it->second.data.size() != sizeof(DWORD)) {
    return std::nullopt;
  }
  DWORD value = 0;
  // Copied because the string's bytes need not be aligned for a DWORD.
  std::memcpy(&value, it->second.data.data(), sizeof value);
  return value;
}

bool RegKeyExists(HKEY root, const std::string& keyPath) { return FindNode(root, keyPath) != nullptr; }

bool RegWritesDenied(HKEY root) { return WritesDenied(root); }

// Takes effect at once, also for keys opened for writing before, because the write calls ask
// WritesDenied each time. It lasts until it is lifted here or the registry is reset.
void RegDenyWrites(HKEY root, bool denied) {
  if (RootNode(root) == nullptr) throw ScriptError("not a registry root");
  Registry().writeDenied[reinterpret_cast<uintptr_t>(root)] = denied;
}

}  // namespace sim
