// The installer's top level.
#pragma once

// Runs one installation from start-up to the final clean-up: the background
// window, the six stages in their fixed order, then the completion branch or
// the termination clean-up, then the final clean-up. Errors that escape a
// stage are reported in an "Application Error" box and end the run through
// the termination and final clean-ups. The process exit code is 0 afterwards.
void SetupRun();
