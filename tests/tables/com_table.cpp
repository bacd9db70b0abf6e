// COM and the shell link: the identifiers, CoInitialize and CoCreateInstance,
// and IPersistFile::Save of a link, read back by the backend.
#include <cstdint>

#include "tests/tables/table.h"

namespace tables {

namespace {

// Runs COM calls for the shell link and turns each outcome into text that stands beside the
// expected text in a table row. One helper creates an object and reports the HRESULT and the
// pointer; the other builds a link, saves it through IPersistFile and hands back the result, after
// which the row reads the saved file. Rows that need COM ask for it in their set-up, and one
// leaves it out on purpose.
const GUID OtherId = {0x12345678, 0x1234, 0x5678, {0x90, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67}};

std::string Created(REFCLSID clsid, REFIID iid) {
  // A non-null start value, so that NULL in the text proves that the failing call cleared the
  // pointer itself.
  void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(1));
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object);
  const std::string text = Hex(static_cast<DWORD>(hr)) + (object == nullptr ? " NULL" : " object");
  // Releases only what a successful call returned; the start value is no object and must never be
  // used as one.
  if (SUCCEEDED(hr) && object != nullptr) static_cast<IUnknown*>(object)->Release();
  return text;
}

// A link to C:\QMT\APP\Quelmr.Exe saved at `file`: Save's result.
HRESULT SaveLink(const WCHAR* file) {
  void* object = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object);
  if (FAILED(hr)) return hr;
  IShellLinkA* link = static_cast<IShellLinkA*>(object);
  link->SetPath("C:\\QMT\\APP\\Quelmr.Exe");
  link->SetWorkingDirectory("C:\\QMT\\APP");
  link->SetShowCmd(SW_SHOWNORMAL);
  void* persist = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, &persist);
  // The link is released below whether or not this interface was obtained, and a failure here
  // becomes the result.
  if (SUCCEEDED(hr)) {
    hr = static_cast<IPersistFile*>(persist)->Save(file, TRUE);
    static_cast<IPersistFile*>(persist)->Release();
  }
  link->Release();
  return hr;
}

// What follows the = is the content, here empty; the link only needs its target to exist.
const char* const Target = "file C:\\QMT\\APP\\Quelmr.Exe=";

}  // namespace

// A second CoInitialize on a thread returns S_FALSE, 0x00000001. That counts as success, so its
// row balances it with CoUninitialize. 0x80070003 is Win32 error 3, path not found, wrapped in an
// HRESULT.
const Table& ComTable() {
  static const Table table{"com", {
    {"the shell link's class", {}, CALL { return Guid(CLSID_ShellLink); },
     "{00021401-0000-0000-C000-000000000046}", Any},
    {"its IShellLinkA", {}, CALL { return Guid(IID_IShellLinkA); }, "{000214EE-0000-0000-C000-000000000046}", Any},
    {"its IPersistFile", {}, CALL { return Guid(IID_IPersistFile); }, "{0000010B-0000-0000-C000-000000000046}",
     Any},
    {"CoInitialize again on the same thread",
     {"com"},
     CALL {
       const HRESULT hr = CoInitialize(nullptr);
       if (SUCCEEDED(hr)) CoUninitialize();
       return Hex(static_cast<DWORD>(hr));
     },
     "0x00000001", Any},
    {"CoCreateInstance before CoInitialize",
     {},
     CALL { return Created(CLSID_ShellLink, IID_IShellLinkA); }, "0x800401F0 NULL", Any},
    {"CoCreateInstance of the shell link",
     {"com"},
     CALL { return Created(CLSID_ShellLink, IID_IShellLinkA); }, "0x00000000 object", Any},
    {"CoCreateInstance of a class nobody registered",
     {"com"},
     CALL { return Created(OtherId, IID_IShellLinkA); }, "0x80040154 NULL", Any},
    {"CoCreateInstance for an interface the link lacks",
     {"com"},
     CALL { return Created(CLSID_ShellLink, OtherId); }, "0x80004002 NULL", Any},
    {"a saved link holds its target, working directory and show command",
     {"com", Target, "dir C:\\QMT\\Menu\\Quelmar!"},
     CALL {
       const HRESULT hr = SaveLink(QM_WIDE("C:\\QMT\\Menu\\Quelmar!\\Quelmar!.LNK"));
       return Join({Hex(static_cast<DWORD>(hr)), c.Link("c:\\qmt\\menu\\quelmar!\\QUELMAR!.lnk")});
     },
     "0x00000000 path=C:\\QMT\\APP\\Quelmr.Exe;dir=C:\\QMT\\APP;show=1", Any},
    {"saving into a missing folder",
     {"com", Target},
     CALL {
       const HRESULT hr = SaveLink(QM_WIDE("C:\\QMT\\NO\\SUCH\\Quelmar!.LNK"));
       return Join({Hex(static_cast<DWORD>(hr)), c.Read("C:\\QMT\\NO\\SUCH\\Quelmar!.LNK")});
     },
     "0x80070003 <none>", Any},
  }};
  return table;
}

}  // namespace tables
