// The questions that end an installation and the two actions behind them.
#pragma once

#include <string>

// The prompt texts, built from SetupConfig.
std::string ShortCompletionText();  // MsgInstalled + ProductName + "?"
std::string RestartPromptText();
std::string RunPromptText();

// Short completion prompt (no restart needed): Yes starts the product.
void ShortCompletionPrompt();
// Restart prompt: Yes restarts Windows; No leads to the run prompt.
void RestartPrompt();
// Run prompt: Yes starts the product.
void RunPrompt();

// Closes the rename list, enables the shutdown privilege where the system has
// process tokens, and asks Windows to restart. Returns at once; failures are
// silent.
void RebootSystem();

// Gives MainExeName the ".Exe" extension again and starts
// JoinPath(DestinationDir, MainExeName) with DestinationDir as its working
// folder. Failures are silent.
void RunProduct();
