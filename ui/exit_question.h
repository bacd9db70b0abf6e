// The exit confirmation that MAIN, LICENSE and the two long stages ask on
// Cancel or Exit.
#pragma once

// Asks MsgConfirmExit in a Yes/No message box captioned "Exit " followed by
// ProductName, without an owner window (so the stage dialog stays enabled)
// and without an icon. True for Yes, which also sets UserStoppedRun; No, or
// a box that cannot be shown, false.
bool UserConfirmsExit();
