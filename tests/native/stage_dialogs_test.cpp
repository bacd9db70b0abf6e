// What every stage dialog does alike: its caption, the control that has the
// focus and its place in the middle of the screen once initialised, and what
// its destruction means (a short stage ends with 0; a long stage tells its
// work to stop).
#include <gtest/gtest.h>

#include <string>

#include "integration/group.h"
#include "integration/replace.h"
#include "package/extract.h"
#include "package/lzh_unpack.h"
#include "package/volumes.h"
#include "sim_fixture.h"
#include "ui/destination.h"
#include "ui/license.h"
#include "ui/meter.h"

namespace {

struct StageDialog {
  const char* templateName;
  DLGPROC proc;
  const char* caption;
  int focused;  // the control focused by the initialisation
  // A long stage: it holds the meter from its initialisation on, and its
  // destruction stops the work rather than ending the dialog.
  bool longStage;
  MeterSlot slot;
};

void PrintTo(const StageDialog& dialog, std::ostream* out) { *out << dialog.templateName; }

const StageDialog StageDialogs[] = {
    {"MAIN", DestinationDlgProc, "Destination Directory", IdDestinationEntry, false, MeterSlot::Volumes},
    {"LICENSE", LicenseDlgProc, "License Agreement", IdLicenseAgree, false, MeterSlot::Volumes},
    {"IPROGRESS", VolumesDlgProc, "Please Stand By...", IDCANCEL, true, MeterSlot::Volumes},
    {"PROGRESS", ExtractDlgProc, "Please Stand By...", IDCANCEL, true, MeterSlot::Extract},
    {"GROUP", GroupDlgProc, "Program Group", IDOK, false, MeterSlot::Volumes},
    {"REPLACE", ReplaceDlgProc, "Windows Interface", IDOK, false, MeterSlot::Volumes},
};

class StageDialogTest : public SimTest, public testing::WithParamInterface<StageDialog> {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ScreenWidth = 1024;
    ScreenHeight = 768;
  }
  // A long stage's meter goes with the test (its work, which would detach
  // it, never runs here).
  void TearDown() override {
    if (dialog_ != nullptr && GetParam().longStage) MeterDetach(dialog_, GetParam().slot);
    SimTest::TearDown();
  }
  HWND Open() { return dialog_ = sim::CreateDialogForTest(GetParam().templateName, GetParam().proc); }

  HWND dialog_ = nullptr;
};

TEST_P(StageDialogTest, InitialisationSetsTheCaptionFocusesItsControlAndCentresTheDialog) {
  const HWND dialog = Open();
  char caption[64] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, GetParam().caption);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, GetParam().focused));
  RECT r{};
  GetWindowRect(dialog, &r);
  EXPECT_EQ(r.left, 512 - (r.right - r.left) / 2);
  EXPECT_EQ(r.top, 384 - (r.bottom - r.top) / 2);
  EXPECT_FALSE(sim::DialogEnded(dialog));
}

TEST_P(StageDialogTest, DestroyingTheDialogEndsItWithZeroOrStopsTheLongStagesWork) {
  const HWND dialog = Open();
  if (GetParam().longStage) {
    EXPECT_EQ(ContinueFlag, 1);
    MeterDetach(dialog, GetParam().slot);
    dialog_ = nullptr;
  }
  DestroyWindow(dialog);
  INT_PTR result = -1;
  if (GetParam().longStage) {
    EXPECT_EQ(ContinueFlag, 0);
  } else {
    ASSERT_TRUE(sim::DialogEnded(dialog, &result));
    EXPECT_EQ(result, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, StageDialogTest, testing::ValuesIn(StageDialogs),
                         [](const testing::TestParamInfo<StageDialog>& info) { return info.param.templateName; });

}  // namespace
