// Simulated COM: the shell link object and what its saved file holds.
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

TEST_F(SimComTest, TheClassAndInterfaceIdentifiersAreTheSystemsOwn) {
  EXPECT_EQ(CLSID_ShellLink.Data1, 0x00021401u);
  EXPECT_EQ(IID_IShellLinkA.Data1, 0x000214EEu);
  EXPECT_EQ(IID_IPersistFile.Data1, 0x0000010Bu);
  const GUID tail = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  for (const GUID* id : {&CLSID_ShellLink, &IID_IShellLinkA, &IID_IPersistFile}) {
    GUID g = *id;
    g.Data1 = 0;
    EXPECT_TRUE(g == tail);
  }
  EXPECT_FALSE(CLSID_ShellLink == IID_IShellLinkA);
}

TEST_F(SimComTest, ASavedLinkHoldsItsTargetWorkingDirectoryAndShowCommand) {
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

TEST_F(SimComTest, SavingFailsForAnEmptyNameOrAMissingFolder) {
  CoInitialize(nullptr);
  EXPECT_TRUE(FAILED(SaveLink(u"")));
  EXPECT_TRUE(FAILED(SaveLink(u"C:\\NO\\SUCH\\FOLDER\\Quelmar!.LNK")));
  EXPECT_FALSE(sim::Exists("C:\\NO"));
  // A bare name lies in the current directory.
  EXPECT_EQ(SaveLink(u"Quelmar!.LNK"), S_OK);
  EXPECT_TRUE(sim::ReadShortcut("C:\\Quelmar!.LNK").has_value());
  CoUninitialize();
}

TEST_F(SimComTest, CreationNeedsComInitialisedAndAvailable) {
  void* object = nullptr;
  EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object)));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // again on the same thread
  const GUID other = {0x12345678, 0, 0, {0}};
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, other, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  CoUninitialize();
  CoUninitialize();

  sim::Config config;
  config.comAvailable = false;
  StartWorld(config);
  CoInitialize(nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
            REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

}  // namespace
