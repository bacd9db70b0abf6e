// ResetSetupState puts every module a run touches back as at process start:
// each test here leaves the state of a whole run behind it, as a run that
// ended without its clean-up would, and checks every module after the reset.
#include <stdexcept>
#include <type_traits>

#include "integration/completion_steps.h"
#include "package/byte_streams.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "platform/explicit_lifetime.h"
#include "platform/rtl.h"
#include "setup/callback_guard.h"
#include "setup/config.h"
#include "setup/rename_list.h"
#include "setup/setup_run.h"
#include "setup/state.h"
#include "sim_fixture.h"
#include "ui/destination.h"
#include "ui/meter.h"

namespace {

INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return 0; }

class ResetStateTest : public SimTest {
 protected:
  // Every module as a run leaves it: files open, values changed.
  void LeaveARunBehind() {
    WindowsDir = "C:\\WINDOWS";
    SourceDir = "D:\\";
    DestinationDir = "C:\\Q";
    sim::WriteFile("C:\\Q\\ARCHIVE", "compressed");
    OpenRenameList();
    DecoderStreams->archive.reset(FileOpen("C:\\Q\\ARCHIVE", GENERIC_READ, 0));
    DecoderStreams->image.reset(FileCreate("C:\\Q\\IMAGE"));
    ASSERT_TRUE(RenameListOpen());
    ASSERT_TRUE(DecoderStreams->archive.valid());
    ASSERT_TRUE(DecoderStreams->image.valid());
    // The extraction's meter, still attached: its drawing context, pens,
    // brushes and font.
    gdiBefore_ = sim::LiveGdiObjects();
    dcsBefore_ = sim::LiveDcs();
    MeterAttach(sim::CreateDialogForTest("PROGRESS", NoHandling), MeterSlot::Extract);
    ASSERT_GT(sim::LiveGdiObjects(), gdiBefore_);
    DecoderStreams->sourcePos = 5;
    DecoderStreams->sourceCount = 7;
    DecoderStreams->sinkPos = 9;
    DecoderStreams->sinkWritten = 2048;
    DecoderStreams->failure = StreamFailure::WriteFailed;
    DecoderStreams->checks.active = true;
    DecoderStreams->checks.delivered = 3;
    TotalUnpackedSize = 4096;
    Distribution.state = DistBlockState::Present;
    LastPercent = 50;
    ContinueFlag = 0;
    OsVersion.dwPlatformId = VER_PLATFORM_WIN32_NT;
    FileMode = FileModeReadOnly;
    SetupConfig.ProductName = "Another";
    StageProcedures[StageMain] = nullptr;
    try {
      throw std::runtime_error("escaped");
    } catch (...) {
      callback_guard::KeepEscapedError();
    }
    ASSERT_TRUE(ErrorEscaped());
    StageResult = 1;
    SetupTerminated = UserStoppedRun = ReplaceTaskManager = MakeActiveDesktop = ArchiveCreatedByRun = true;
  }

  int gdiBefore_ = 0;
  int dcsBefore_ = 0;
};

TEST_F(ResetStateTest, EveryModuleIsAsAtProcessStart) {
  LeaveARunBehind();
  ResetSetupState();

  // Files: closed, so that another opener is not refused by their sharing.
  EXPECT_FALSE(RenameListOpen());
  EXPECT_FALSE(DecoderStreams.active());
  for (const char* path : {"C:\\WINDOWS\\WinInit.Ini", "C:\\Q\\ARCHIVE", "C:\\Q\\IMAGE"}) {
    const ScopedHandle again(FileOpen(path, GENERIC_READ | GENERIC_WRITE, 0));
    EXPECT_TRUE(again.valid()) << path;
  }
  // The streams, the catalogue, the meter.
  EXPECT_EQ(DecoderStreams->sourcePos, 1u);
  EXPECT_EQ(DecoderStreams->sourceCount, 0);
  EXPECT_EQ(DecoderStreams->sinkPos, 1u);
  EXPECT_EQ(DecoderStreams->sinkWritten, 0);
  EXPECT_EQ(DecoderStreams->failure, StreamFailure::None);
  EXPECT_FALSE(DecoderStreams->checks.active);
  EXPECT_EQ(DecoderStreams->checks.delivered, 0);
  EXPECT_EQ(FileCatalog.head, nullptr);
  EXPECT_EQ(TotalUnpackedSize, 0);
  EXPECT_EQ(Distribution.state, DistBlockState::Absent);
  EXPECT_EQ(LastPercent, -1);
  EXPECT_EQ(sim::LiveGdiObjects(), gdiBefore_) << "the meter's pens, brushes and font are deleted";
  EXPECT_EQ(sim::LiveDcs(), dcsBefore_) << "its drawing context is released";
  EXPECT_EQ(ContinueFlag, 1);
  // The system's answers, the file mode, the settings, the stages, the guard.
  EXPECT_EQ(OsVersion.dwPlatformId, 0u);
  EXPECT_EQ(FileMode, FileModeReadWrite);
  EXPECT_EQ(SetupConfig.ProductName, InitialSetupConfig().ProductName);
  EXPECT_EQ(StageProcedures[StageMain], DestinationDlgProc);
  EXPECT_FALSE(ErrorEscaped());
  // This run's own values.
  EXPECT_TRUE(SourceDir.empty());
  EXPECT_TRUE(WindowsDir.empty());
  EXPECT_TRUE(DestinationDir.empty());
  EXPECT_EQ(StageResult, 0);
  EXPECT_FALSE(SetupTerminated || UserStoppedRun || ReplaceTaskManager || MakeActiveDesktop || ArchiveCreatedByRun);
}

TEST_F(ResetStateTest, ASecondResetFindsNothingLeftToEnd) {
  LeaveARunBehind();
  ResetSetupState();
  ResetSetupState();
  EXPECT_FALSE(RenameListOpen());
  EXPECT_FALSE(DecoderStreams.active());
}

// The holder of a run's owner is ended by its End, never by the exit.
struct Counted {
  static int alive;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(ExplicitLifetimeTest, MadeOnFirstUseEndedOnlyByEnd) {
  static_assert(std::is_trivially_destructible_v<ExplicitLifetime<Counted>>, "the exit ends nothing");
  static ExplicitLifetime<Counted> held;
  EXPECT_FALSE(held.active());
  (void)*held;
  EXPECT_TRUE(held.active());
  EXPECT_EQ(Counted::alive, 1);
  held.Begin();  // a new value in place of the old one
  EXPECT_EQ(Counted::alive, 1);
  held.End();
  held.End();
  EXPECT_FALSE(held.active());
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
