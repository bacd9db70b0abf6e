/*
 * Reads and edits the registry list of file moves that Windows carries out at its next start.
 * ReadTexts splits the raw value into texts, and MoveOf turns each pair into plain paths, the form
 * in which callers see and match them. Withdrawal rebuilds the value from the pairs that did not
 * match and writes only when something was taken out.
 */
#include "setup/delayed_moves.h"

#include "platform/scoped.h"
#include "platform/win.h"

namespace {

const char SessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char PendingValue[] = "PendingFileRenameOperations";
const char NtPrefix[] = "\\??\\";

std::string WithoutNtPrefix(const std::string& path) {
  return path.rfind(NtPrefix, 0) == 0 ? path.substr(sizeof NtPrefix - 1) : path;
}

// The value's texts as stored, in order (the closing empty text left out).
std::vector<std::string> ReadTexts(HKEY key) {
  std::vector<std::string> texts;
  DWORD type = 0, size = 0;
  // The call without a buffer only asks for type and size; a missing value or one of another type
  // gives an empty list.
  if (RegQueryValueExA(key, PendingValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ) {
    return texts;
  }
  std::string data(size, '\0');
  if (RegQueryValueExA(key, PendingValue, nullptr, &type, reinterpret_cast<LPBYTE>(&data[0]), &size) !=
      ERROR_SUCCESS) {
    return texts;
  }
  data.resize(size);
  // Empty texts are kept, because an empty target marks a deletion; stopping at the first one
  // would lose every later pair. The list a, "", b, c plus its closing empty text is read as five
  // texts, and the odd last one is dropped after the loop.
  for (size_t at = 0; at < data.size();) {
    size_t end = data.find('\0', at);
    if (end == std::string::npos) end = data.size();
    texts.push_back(data.substr(at, end - at));
    at = end + 1;
  }
  // A list ends in an empty text after its last pair.
  while (texts.size() % 2 != 0 && !texts.empty() && texts.back().empty()) texts.pop_back();
  return texts;
}

DelayedMove MoveOf(const std::string& source, const std::string& target) {
  const std::string plain = !target.empty() && target[0] == '!' ? target.substr(1) : target;
  return {WithoutNtPrefix(source), WithoutNtPrefix(plain)};
}

}  // namespace

std::vector<DelayedMove> PendingDelayedMoves() {
  std::vector<DelayedMove> moves;
  ScopedKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SessionManagerKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return moves;
  const std::vector<std::string> texts = ReadTexts(key.get());
  for (size_t i = 0; i + 1 < texts.size(); i += 2) moves.push_back(MoveOf(texts[i], texts[i + 1]));
  return moves;
}

bool WithdrawDelayedMoves(const std::function<bool(const DelayedMove&)>& matches) {
  ScopedKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SessionManagerKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return true;
  const std::vector<std::string> texts = ReadTexts(key.get());
  std::string kept;
  bool withdrawn = false, keptAny = false;
  for (size_t i = 0; i + 1 < texts.size(); i += 2) {
    if (matches(MoveOf(texts[i], texts[i + 1]))) {
      withdrawn = true;
      continue;
    }
    // The stored texts go back, not the result of MoveOf, which has lost the "!" and the prefixes
    // the system needs.
    kept += texts[i] + '\0' + texts[i + 1] + '\0';
    keptAny = true;
  }
  if (!withdrawn) return true;
  // Write access is asked for only now, so a user without it still gets true when nothing matched.
  ScopedKey writable;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SessionManagerKey, 0, KEY_SET_VALUE, writable.put()) != ERROR_SUCCESS) {
    return false;
  }
  if (!keptAny) return RegDeleteValueA(writable.get(), PendingValue) == ERROR_SUCCESS;
  // This extra null closes the list; the size passed below counts it and the nulls inside.
  kept += '\0';
  return RegSetValueExA(writable.get(), PendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                        static_cast<DWORD>(kept.size())) == ERROR_SUCCESS;
}
