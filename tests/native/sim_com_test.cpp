// Simulated COM's own side: what a saved link's file holds for the test, a
// system without the shell link, and a link saved under a bare name (Wine
// keeps the current folder open after that, so the tables cannot clean up
// after it). The Win32 results of the calls are rows of
// tests/tables/com_table.cpp, checked here and on the system (sim_tables_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim.h"
#include "sim_fixture.h"

namespace {

class SimComTest : public SimTest {
 protected:
  IShellLinkA* NewLink() {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object), S_OK);
    return static_cast<IShellLinkA*>(object);
  }
  // Saves a link with the given properties at `file` and returns Save's result.
  HRESULT SaveLink(const std::u16string& file) {
    IShellLinkA* link = NewLink();
    if (link == nullptr) return E_FAIL;
    link->SetPath("C:\\PROGRAM FILES\\QUELMAR\\Quelmr.Exe");
    link->SetWorkingDirectory("C:\\PROGRAM FILES\\QUELMAR");
    link->SetShowCmd(SW_SHOWNORMAL);
    void* persist = nullptr;
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, &persist), S_OK);
    const HRESULT hr = static_cast<IPersistFile*>(persist)->Save(file.c_str(), FALSE);
    static_cast<IPersistFile*>(persist)->Release();
    link->Release();
    return hr;
  }
};

TEST_F(SimComTest, OnlyASavedLinkReadsBackAsAShortcut) {
  sim::WriteFile("C:\\WINDOWS\\Start Menu\\Programs\\Brevanto\\Quelmar!\\keep", "");
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(SaveLink(u"C:\\WINDOWS\\Start Menu\\Programs\\Brevanto\\Quelmar!\\Quelmar!.LNK"), S_OK);
  CoUninitialize();
  const auto link = sim::ReadShortcut("c:\\windows\\start menu\\programs\\brevanto\\quelmar!\\QUELMAR!.lnk");
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->path, "C:\\PROGRAM FILES\\QUELMAR\\Quelmr.Exe");
  EXPECT_EQ(link->workingDir, "C:\\PROGRAM FILES\\QUELMAR");
  EXPECT_EQ(link->showCmd, 1);
  EXPECT_FALSE(sim::ReadShortcut("C:\\WINDOWS\\Start Menu\\Programs\\Brevanto\\Quelmar!\\keep").has_value());
}

TEST_F(SimComTest, ABareNameLiesInTheCurrentDirectory) {
  CoInitialize(nullptr);
  EXPECT_EQ(SaveLink(u"Quelmar!.LNK"), S_OK);
  EXPECT_TRUE(sim::ReadShortcut("C:\\Quelmar!.LNK").has_value());
  EXPECT_TRUE(FAILED(SaveLink(u"")));
  CoUninitialize();
}

TEST_F(SimComTest, ASystemWithoutTheShellLinkRefusesToMakeOne) {
  sim::Config config;
  config.comAvailable = false;
  StartWorld(config);
  CoInitialize(nullptr);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  CoUninitialize();
}

}  // namespace
