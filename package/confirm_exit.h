// The Cancel handling shared by the two long stages.
#pragma once

// Asks MsgConfirmExit in a Yes/No box captioned "Exit " + ProductName, with no
// owner window (so the stage dialog stays enabled) and no icon. Yes sets
// ContinueFlag to 0; No changes nothing.
void ConfirmExit();
