// The exit confirmation of the MAIN and LICENSE stages.
#pragma once

// Asks MsgConfirmExit in a Yes/No message box captioned "Exit " followed by
// ProductName, without an owner window and without an icon. True for Yes.
bool UserConfirmsExit();
