// The questions that end an installation and the two actions behind them.
#pragma once

#include <string>
#include <vector>

// The prompt texts, built from SetupConfig. `failed`: the steps of the
// completion that could not be done, one line each; with none, the texts
// are the plain ones:
// - short: MsgInstalled + ProductName + "?"; with failures, ProductName +
//   " has been installed, except for what is named below.", the lines, then
//   "Do you wish to run " + ProductName + "?";
// - restart: ProductName + " had been successfully installed", the reboot
//   sentence and "Reboot Windows?", cut to 255 characters; with failures,
//   ProductName + " had been installed, except for what is named below"
//   and the lines before the reboot sentence, never cut (the lines are the
//   point of the box).
// Paragraphs are parted by an empty line; each failure is a line of its own.
std::string ShortCompletionText(const std::vector<std::string>& failed = {});
std::string RestartPromptText(const std::vector<std::string>& failed = {});
std::string RunPromptText();

// Short completion prompt (no restart needed): Yes starts the product.
void ShortCompletionPrompt(const std::vector<std::string>& failed = {});
// Restart prompt: Yes restarts Windows; No leads to the run prompt.
void RestartPrompt(const std::vector<std::string>& failed = {});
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
