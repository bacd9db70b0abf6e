// The owners of Win32 resources: each gives its resource back once, when it
// ends or when it is reset, and a move hands the resource over.
#include <gtest/gtest.h>

#include <utility>

#include "platform/scoped.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_kernel.h"
#include "sim_fixture.h"

namespace {

using ScopedTest = SimTest;

// Share mode 0 makes a second open of the same path fail while the first handle lives, which the
// tests use to see whether a handle is still open. OPEN_ALWAYS creates the file when it is not
// there, so no test has to prepare it.
HANDLE OpenExclusive(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(ScopedTest, ScopedHandleClosesOnceAndAMoveHandsItOver) {
  const size_t before = sim::detail::LiveHandleCount();
  {
    ScopedHandle outer;
    {
      ScopedHandle inner(OpenExclusive("C:\\F"));
      ASSERT_TRUE(inner.valid());
      outer = std::move(inner);
      EXPECT_FALSE(inner.valid());
    }
    EXPECT_EQ(sim::detail::LiveHandleCount(), before + 1);  // the moved-from owner closed nothing
    // The handle now belongs to outer, so it outlived inner's block and still locks the file.
    EXPECT_EQ(OpenExclusive("C:\\F"), INVALID_HANDLE_VALUE);
  }
  EXPECT_EQ(sim::detail::LiveHandleCount(), before);
  ScopedHandle again(OpenExclusive("C:\\F"));
  EXPECT_TRUE(again.valid());
}

TEST_F(ScopedTest, ScopedHandleTreatsInvalidAndNullAsEmpty) {
  // Starts from a known value, so that a failed CloseHandle in the destructors would show in
  // GetLastError.
  SetLastError(0);
  {
    ScopedHandle invalid(INVALID_HANDLE_VALUE);
    ScopedHandle null(nullptr);
    EXPECT_FALSE(invalid);
    EXPECT_FALSE(null);
  }
  EXPECT_EQ(GetLastError(), 0u);  // no CloseHandle on either (it would fail with ERROR_INVALID_HANDLE)
  ScopedHandle h(OpenExclusive("C:\\F"));
  HANDLE raw = h.release();
  EXPECT_FALSE(h.valid());
  EXPECT_TRUE(CloseHandle(raw));  // still open: release gave it up without closing
}

TEST_F(ScopedTest, ScopedFindHandleEndsTheSearchOnceAndAMoveHandsItOver) {
  // Only makes a file for the search to find; its handle is closed before the count is taken.
  CloseHandle(OpenExclusive("C:\\F"));
  const size_t before = sim::detail::LiveHandleCount();
  {
    WIN32_FIND_DATAA found{};
    ScopedFindHandle inner(FindFirstFileA("C:\\*.*", &found));
    ASSERT_TRUE(inner);
    ScopedFindHandle outer(std::move(inner));
    EXPECT_FALSE(inner);
    // The search may hold just the one entry, so running out is accepted as well; a closed handle
    // would give another error.
    EXPECT_TRUE(FindNextFileA(outer.get(), &found) || GetLastError() == ERROR_NO_MORE_FILES);
    EXPECT_EQ(sim::detail::LiveHandleCount(), before + 1);
  }
  EXPECT_EQ(sim::detail::LiveHandleCount(), before);
  SetLastError(0);
  { ScopedFindHandle none(INVALID_HANDLE_VALUE); }
  EXPECT_EQ(GetLastError(), 0u);  // no FindClose on an empty owner
}

TEST_F(ScopedTest, ScopedKeyClosesTheKeyItHolds) {
  const int before = sim::detail::OpenKeyCount();
  {
    ScopedKey key;
    // put() hands the API the owner's own slot, so the new key is closed by key at the end of the
    // block.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(sim::detail::OpenKeyCount(), before + 1);
    // Filling the slot again closes the key held before.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    EXPECT_EQ(sim::detail::OpenKeyCount(), before + 1);
  }
  EXPECT_EQ(sim::detail::OpenKeyCount(), before);
}

TEST_F(ScopedTest, DrawingOwnersReleaseTheirDcsAndObjectsAndRestoreTheSelection) {
  const int dcs = sim::LiveDcs();
  const int objects = sim::LiveGdiObjects();
  {
    const ScopedDc dc = ScopedDcOf(nullptr);
    ASSERT_TRUE(dc);
    const ScopedMemDc memory(CreateCompatibleDC(dc.get()));
    EXPECT_EQ(sim::LiveDcs(), dcs + 2);
    // Declared after the DCs, so it is destroyed before them. By then the inner block has taken it
    // out of the DC, as GDI does not delete a brush that is still selected.
    ScopedGdiObject<HBRUSH> red(CreateSolidBrush(RGB(255, 0, 0)));
    EXPECT_EQ(sim::LiveGdiObjects(), objects + 1);
    // Drops earlier records so that the three rectangles are calls 0, 1 and 2.
    sim::ClearGdiCalls();
    Rectangle(dc.get(), 0, 0, 1, 1);
    {
      const ScopedSelection select = ScopedSelect(dc.get(), red.get());
      Rectangle(dc.get(), 0, 0, 2, 2);
    }
    Rectangle(dc.get(), 0, 0, 3, 3);
    ASSERT_EQ(sim::GdiCalls().size(), 3u);
    EXPECT_EQ(sim::GdiCalls()[1].color, RGB(255, 0, 0));
    EXPECT_EQ(sim::GdiCalls()[2].color, sim::GdiCalls()[0].color);  // the old brush is back
  }
  EXPECT_EQ(sim::LiveDcs(), dcs);
  EXPECT_EQ(sim::LiveGdiObjects(), objects);
}

// An interface that counts its references.
struct Counted : IUnknown {
  // Starts at the one reference a creator hands over. Release only counts down and deletes
  // nothing, so the test can keep these objects on the stack and read refs afterwards.
  int refs = 1;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

TEST_F(ScopedTest, ComPtrReleasesOnceAndPutReleasesWhatItHeld) {
  Counted a, b;
  {
    ComPtr<Counted> p(&a);
    // Neither taking the raw pointer nor moving it adds a reference, so a.refs stays 1 until put()
    // releases it.
    ComPtr<Counted> q = std::move(p);
    EXPECT_FALSE(p);
    EXPECT_EQ(a.refs, 1);
    *q.put() = &b;  // as CoCreateInstance would fill it
    EXPECT_EQ(a.refs, 0);
  }
  EXPECT_EQ(b.refs, 0);
}

TEST_F(ScopedTest, ScopedCoInitPairsASuccessfulInitialisation) {
  void* object = nullptr;
  {
    // Declared before link, so link is released before COM is uninitialised.
    const ScopedCoInit com(CoInitialize(nullptr));
    EXPECT_EQ(com.get(), S_OK);
    ComPtr<IShellLinkA> link;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void()),
              S_OK);
    EXPECT_TRUE(link);
  }
  // Uninitialised again: creation fails.
  EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object)));
}

}  // namespace
