// The guard at the boundary between the system and the installer's window
// and dialog procedures: an error raised in the handling, and everything
// thrown (where the compiler has exceptions), is kept and ends every guarded
// dialog that is open.
#include "setup/callback_guard.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "package/lzh_unpack.h"
#include "platform/exception.h"
#include "sim_fixture.h"

namespace {

// What the inner dialog's OK does.
std::function<void()> OnInnerOk;

// OnInnerOk runs before EndDialog, so when it throws the result 1 is never set and the dialog can
// end only through the guard.
INT_PTR CALLBACK InnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return GuardDialog(dialog, message, [&]() -> INT_PTR {
    if (message == WM_INITDIALOG) SetWindowTextA(dialog, "Inner");
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
      OnInnerOk();
      EndDialog(dialog, 1);
    }
    return 0;
  });
}

// OK opens the inner dialog, modally, from inside this procedure.
INT_PTR CALLBACK OuterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return GuardDialog(dialog, message, [&]() -> INT_PTR {
    if (message == WM_INITDIALOG) SetWindowTextA(dialog, "Outer");
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
      // This call runs a message loop of its own and returns only when the inner dialog has ended.
      // An error in InnerProc thus arises while this procedure is still on the stack, with system
      // frames between the two, which is why each procedure has its own guard.
      DialogBoxParamA(nullptr, "LICENSE", dialog, InnerProc, 0);
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 7);
    return 0;
  });
}

class CallbackGuardTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // The kept error and ContinueFlag are globals that outlast a test, so both are put back before
    // each one.
    ForgetEscapedError();
    ContinueFlag = 1;
  }
};

TEST_F(CallbackGuardTest, AnythingThrownOrRaisedInANestedDialogEndsEveryOpenDialogAndIsKeptForTheReport) {
  struct Case {
    const char* what;
    std::function<void()> thrower;
    std::string report;
  };
  // The report holds 511 characters; a longer text is cut there.
  const std::string longText(600, 'x');
  const Case cases[] = {
      {"the installer's own", [] { throw EInOutError(5, "I/O error 5"); }, "EInOutError: I/O error 5"},
      {"a failed allocation", [] { throw std::bad_alloc(); }, "EOutOfMemory: Out of memory"},
      {"a standard exception", [] { throw std::out_of_range("vector index"); }, "Exception: vector index"},
      {"anything else", [] { throw 42; }, "Exception: Unknown error"},
      {"a text longer than the report", [&] { throw std::runtime_error(longText); },
       "Exception: " + longText.substr(0, 511 - 11)},
      // Raised, as the shipped programs do: the handler returns.
      {"raised, not thrown", [] { Raise(ElzhException("LZH : Cannot get memory for dictionary tables")); },
       "ElzhException: LZH : Cannot get memory for dictionary tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    ForgetEscapedError();
    ContinueFlag = 1;
    OnInnerOk = c.thrower;
    sim::Script({sim::OnDialog("Outer", {sim::Press(IDOK)}), sim::OnDialog("Inner", {sim::Press(IDOK)})});
    EXPECT_EQ(DialogBoxParamA(nullptr, "MAIN", nullptr, OuterProc, 0), 0) << "the outer dialog ended too";
    EXPECT_TRUE(ErrorEscaped());
    EXPECT_EQ(EscapedErrorText(), c.report);
    EXPECT_EQ(ContinueFlag, 0) << "a long stage stops its work";
  }
}

TEST_F(CallbackGuardTest, OnlyTheFirstErrorIsKeptUntilTheNextRunForgetsIt) {
  HWND dialog = sim::CreateDialogForTest("MAIN", OuterProc);
  // Both errors are caught inside their own GuardDialog call, so the second is really thrown after
  // the first and yet leaves the text unchanged.
  GuardDialog(dialog, WM_COMMAND, []() -> INT_PTR { throw std::runtime_error("first"); });
  GuardDialog(dialog, WM_COMMAND, []() -> INT_PTR { throw std::runtime_error("second"); });
  EXPECT_EQ(EscapedErrorText(), "Exception: first");
  ForgetEscapedError();
  EXPECT_FALSE(ErrorEscaped());
  EXPECT_EQ(EscapedErrorText(), "");
}

TEST_F(CallbackGuardTest, AFailedStartWorkStillAnswersOneAndOtherMessagesZero) {
  HWND dialog = sim::CreateDialogForTest("MAIN", OuterProc);
  EXPECT_EQ(GuardDialog(dialog, StartWork, []() -> INT_PTR { throw std::bad_alloc(); }), 1);
  // The body would answer 5, but this call follows the failure above and the guard answers 0.
  EXPECT_EQ(GuardDialog(dialog, WM_COMMAND, []() -> INT_PTR { return 5; }), 0);
  // Starts at -1 so that the 0 checked below must have come from the ended dialog.
  INT_PTR result = -1;
  ASSERT_TRUE(sim::DialogEnded(dialog, &result));
  EXPECT_EQ(result, 0);
}

TEST_F(CallbackGuardTest, AWindowProcedureThatThrowsOrRaisesGetsTheDefaultHandlingAndEndsTheOpenDialogs) {
  struct Case {
    const char* what;
    std::function<LRESULT()> handle;
  };
  const Case cases[] = {
      {"thrown", []() -> LRESULT { throw 1; }},
      {"raised", []() -> LRESULT {
         Raise(EInOutError(5, "I/O error 5"));
         return 77;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    ForgetEscapedError();
    HWND dialog = sim::CreateDialogForTest("MAIN", OuterProc);
    HWND window = CreateWindowExA(0, "STATIC", "window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const LRESULT result = GuardWindow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("painted"), c.handle);
    EXPECT_EQ(result, DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("painted")));
    EXPECT_TRUE(ErrorEscaped());
    EXPECT_TRUE(sim::DialogEnded(dialog));
  }
}

TEST_F(CallbackGuardTest, ADialogThatWasDestroyedIsNoLongerEnded) {
  HWND dialog = sim::CreateDialogForTest("MAIN", OuterProc);
  // Handing WM_DESTROY straight to the procedure lets the guard see the message while the test can
  // still ask about this handle afterwards.
  OuterProc(dialog, WM_DESTROY, 0, 0);
  HWND other = sim::CreateDialogForTest("LICENSE", OuterProc);
  GuardDialog(other, WM_COMMAND, []() -> INT_PTR { throw 1; });
  EXPECT_FALSE(sim::DialogEnded(dialog)) << "only dialogs still open are ended";
  EXPECT_TRUE(sim::DialogEnded(other));
}

TEST_F(CallbackGuardTest, TheSimulationsTestAbortsPassThrough) {
  HWND dialog = sim::CreateDialogForTest("MAIN", OuterProc);
  // A ScriptError means that the test's script was not followed. If the guard kept it like other
  // errors, the mismatch would look like an installer failure and the test could go on.
  EXPECT_THROW(GuardDialog(dialog, WM_COMMAND, []() -> INT_PTR { throw sim::ScriptError("unexpected box"); }),
               sim::ScriptError);
  EXPECT_FALSE(ErrorEscaped());
}

}  // namespace
