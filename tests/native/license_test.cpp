/*
 * Checks the licence dialog in the simulated system: first the text, then the dialog procedure
 * driven by single messages, then whole modal runs. Tests on an open dialog read its controls or
 * its end result back from the simulation. Answers to the exit question are scripted before the
 * command is sent, because the question is put and answered while the command is still being
 * handled. The dialog ends with 1 for agreement and with 0 for a confirmed exit.
 */
#include "ui/license.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/state.h"
#include "sim_fixture.h"
#include "qm_product.h"

namespace {

constexpr const char* Caption = "License Agreement";
const std::string ExitCaption = "Exit " QM_ProductName;
constexpr const char* ExitText = QM_MsgConfirmExit;

class LicenseTest : public SimTest {
 protected:
  HWND Open() { return sim::CreateDialogForTest("LICENSE", LicenseDlgProc); }
  void Command(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); }
};

// The product's own licence: it names the product (its first word at least)
// and its maker, in CR LF paragraphs.
TEST(LicenseText, NamesTheProductAndItsMakerInCrLfParagraphs) {
  const std::string text = LicenseText;
  const std::string product = QM_ProductName, maker = QM_Publisher;
  // For a name without a space find gives npos, and substr then keeps the whole name.
  EXPECT_NE(text.find(product.substr(0, product.find(' '))), std::string::npos);
  EXPECT_NE(text.find(maker.substr(0, maker.find(' '))), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\n"), std::string::npos);  // paragraphs apart by an empty line
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
    }
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare return at " << i;
    }
    EXPECT_FALSE(text[i] == '\t' || text[i] == 0) << "control character at " << i;
  }
}

TEST_F(LicenseTest, InitialisationCreatesTheLicenceBoxFromTheClientArea) {
  HWND dialog = Open();
  HWND box = GetDlgItem(dialog, 0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(sim::ControlText(dialog, 0), LicenseText);
  RECT client{}, clientOnScreen{}, boxOnScreen{};
  GetClientRect(dialog, &client);
  GetWindowRect(dialog, &clientOnScreen);
  GetWindowRect(box, &boxOnScreen);
  // The window rectangle includes the frame, so a dialog at (0, 0) would have its client area at
  // (3, 21).
  const POINT origin{clientOnScreen.left + 3, clientOnScreen.top + 3 + 18};  // the sim's dialog frame
  EXPECT_EQ(boxOnScreen.left - origin.x, 10);
  EXPECT_EQ(boxOnScreen.top - origin.y, 10);
  // The box keeps 10 free at the left and the right; in height it keeps 10 above and 80 below,
  // where the buttons have room.
  EXPECT_EQ(boxOnScreen.right - boxOnScreen.left, client.right - 20);
  EXPECT_EQ(boxOnScreen.bottom - boxOnScreen.top, client.bottom - 90);
  // The labels and the buttons of the template stay as they are.
  EXPECT_EQ(sim::ControlText(dialog, 102), "IMPORTANT: Please read the following License Agreement");
  EXPECT_EQ(sim::ControlText(dialog, IdLicenseAgree), "I Agree");
  EXPECT_EQ(sim::ControlText(dialog, IdLicenseExit), "Exit");
  EXPECT_EQ(sim::FindWindowByCaption(Caption), dialog);
}

TEST_F(LicenseTest, IAgreeEndsWithOneWithoutAsking) {
  HWND dialog = Open();
  Command(dialog, IdLicenseAgree);
  // -1 is neither of the two endings, so a result that was not filled in fails the comparison.
  INT_PTR result = -1;
  ASSERT_TRUE(sim::DialogEnded(dialog, &result));
  EXPECT_EQ(result, 1);
}

TEST_F(LicenseTest, ExitAsksAndNoKeepsTheAgreementOpen) {
  HWND dialog = Open();
  sim::Script({sim::Answer(ExitCaption, ExitText, IDNO)});
  Command(dialog, IdLicenseExit);
  EXPECT_FALSE(sim::DialogEnded(dialog));
  EXPECT_EQ(sim::ControlText(dialog, 0), LicenseText);

  sim::Script({sim::Answer(ExitCaption, ExitText, IDYES)});
  Command(dialog, IdLicenseExit);
  INT_PTR result = -1;
  ASSERT_TRUE(sim::DialogEnded(dialog, &result));
  EXPECT_EQ(result, 0);
  for (const auto& e : sim::Events()) {
    if (e.rfind("box ", 0) == 0) {
      // 4 is MB_YESNO, the style that offers the IDYES and IDNO answers scripted above.
      EXPECT_NE(e.find("|4|no owner"), std::string::npos) << e;
    }
  }
}

TEST_F(LicenseTest, ModalRunEndsAsTheUserChooses) {
  struct Case { std::vector<sim::Step> script; INT_PTR result; };
  // Closing the window asks the same question as Exit. In the second case No returns to the
  // dialog, which must still accept I Agree within the same modal run.
  const Case cases[] = {
      {{sim::OnDialog(Caption, {sim::Press(IdLicenseAgree)})}, 1},
      {{sim::OnDialog(Caption, {sim::Close()}), sim::Answer(ExitCaption, ExitText, IDNO),
        sim::OnDialog(Caption, {sim::Press(IdLicenseAgree)})},
       1},
      {{sim::OnDialog(Caption, {sim::Close()}), sim::Answer(ExitCaption, ExitText, IDYES)}, 0},
  };
  for (const Case& c : cases) {
    sim::Script(c.script);
    EXPECT_EQ(DialogBoxParamA(nullptr, "LICENSE", nullptr, LicenseDlgProc, 0), c.result);
    // A step left over would mean that a question or a dialog expected by the script did not come.
    EXPECT_TRUE(sim::ScriptDone());
  }
}

}  // namespace
