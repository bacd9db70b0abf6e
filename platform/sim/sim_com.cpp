// Simulated COM with the one class the installer uses: the shell link. Its
// IPersistFile::Save writes a small text file at the given path in the
// sandbox (through the simulated file calls, so faults and missing folders
// apply), which sim::ReadShortcut reads back.
#include <cstring>

#include "platform/sim/sim_kernel.h"

const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

namespace {

const IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x800401F0u);  // CO_E_NOTINITIALIZED
constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057u);      // E_INVALIDARG
constexpr HRESULT kPointer = static_cast<HRESULT>(0x80004003u);         // E_POINTER
// The first line of a simulated link file.
constexpr char kLinkMagic[] = "QMSIM-SHELLLINK";

// Keeps the low 16 bits of the error under 0x8007, so sharing violation 32 becomes 0x80070020.
// Even ERROR_SUCCESS would come out as a failure code, which is why Save tests for success first.
HRESULT FromWin32(DWORD error) { return static_cast<HRESULT>(0x80070000u | (error & 0xFFFF)); }

// One count for the whole process, kept across calls until ResetCom clears it.
struct ComState {
  int initCount = 0;
};

ComState& Com() {
  static ComState state;
  return state;
}

class ShellLink : public IShellLinkA, public IPersistFile {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return kPointer;
    // IUnknown is answered with the IShellLinkA pointer whichever interface was asked, so the
    // object has one identity. The casts matter because the two bases lie at different addresses
    // within the object.
    if (riid == IID_IShellLinkA || riid == kIidUnknown) {
      *ppv = static_cast<IShellLinkA*>(this);
    } else if (riid == IID_IPersistFile) {
      *ppv = static_cast<IPersistFile*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    // The pointer handed out carries its own reference, which the caller must release.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied first because refs_ no longer exists after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // The setters only change the object in memory; Save writes the values out. Null is refused
  // because a std::string cannot be assigned from it.
  HRESULT SetPath(LPCSTR path) override {
    if (path == nullptr) return kInvalidArg;
    path_ = path;
    return S_OK;
  }
  HRESULT SetWorkingDirectory(LPCSTR dir) override {
    if (dir == nullptr) return kInvalidArg;
    workingDir_ = dir;
    return S_OK;
  }
  HRESULT SetShowCmd(int show) override {
    showCmd_ = show;
    return S_OK;
  }

  HRESULT Save(LPCWSTR fileName, BOOL) override {
    if (fileName == nullptr || fileName[0] == 0) return kInvalidArg;
    std::string name;
    // One byte per WCHAR: 0xE9 stays byte 0xE9, while 0x20AC becomes '?'.
    for (const WCHAR* p = fileName; *p; ++p) name += *p < 0x100 ? static_cast<char>(*p) : '?';
    const std::string text = std::string(kLinkMagic) + "\r\nPath=" + path_ + "\r\nWorkingDirectory=" + workingDir_ +
                             "\r\nShowCmd=" + std::to_string(showCmd_) + "\r\n";
    const DWORD error = sim::detail::WriteWholeFile(name, text);
    return error == ERROR_SUCCESS ? S_OK : FromWin32(error);
  }

 private:
  // Starts at 1 for the creator, CoCreateInstance, which gives that reference up before it
  // returns.
  ULONG refs_ = 1;
  std::string path_, workingDir_;
  int showCmd_ = 0;
};

}  // namespace

namespace sim::detail {

void ResetCom() { Com() = ComState{}; }

}  // namespace sim::detail

// S_FALSE is also a success, so every call needs its own CoUninitialize.
HRESULT CoInitialize(LPVOID) { return Com().initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // Surplus calls are ignored; a negative count would pass the zero test in CoCreateInstance.
  if (Com().initCount > 0) --Com().initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  if (object == nullptr) return kPointer;
  *object = nullptr;
  if (Com().initCount == 0) return kNotInitialized;
  if (!sim::detail::TheWorld().config.comAvailable || !(clsid == CLSID_ShellLink) ||
      !(context & CLSCTX_INPROC_SERVER)) {
    return REGDB_E_CLASSNOTREG;
  }
  if (outer != nullptr) return static_cast<HRESULT>(0x80040110u);  // CLASS_E_NOAGGREGATION
  auto* link = new ShellLink;
  // On success the count goes from 1 to 2 and the Release below leaves the caller's 1. For an
  // unsupported interface it falls from 1 to 0, which frees the object, and `*object` stays null.
  const HRESULT hr = link->QueryInterface(iid, object);
  link->Release();
  return hr;
}

namespace sim {

std::optional<Shortcut> ReadShortcut(const std::string& lnkWinPath) {
  const auto bytes = ReadFile(lnkWinPath);
  if (!bytes) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes->size()) {
    auto end = bytes->find("\r\n", start);
    // A last line without a line break runs to the end of the file; start then passes the size and
    // ends the loop.
    if (end == std::string::npos) end = bytes->size();
    lines.push_back(bytes->substr(start, end - start));
    start = end + 2;
  }
  if (lines.empty() || lines[0] != kLinkMagic) return std::nullopt;
  Shortcut link;
  for (const auto& line : lines) {
    // Splits at the first '=' only, so "Path=C:\A=B" gives the value "C:\A=B". The magic line has
    // none and is skipped.
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Path") link.path = value;
    if (key == "WorkingDirectory") link.workingDir = value;
    if (key == "ShowCmd") link.showCmd = std::stoi(value);
  }
  return link;
}

}  // namespace sim
