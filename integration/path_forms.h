// The forms in which paths are named: the command line in a registry value
// that names a program (the uninstall entry's, the shell's), written by the
// completion steps and read back by the installer and the uninstaller, and
// whether two paths name the same place.
#pragma once

#include <string>

// The command line that names the file at path: the path itself, enclosed in
// double quotes when it holds a blank (so that the system does not cut the
// command at the blank).
std::string CommandLineNaming(const std::string& path);

// The program a command line names (the uninstall entry's, the shell's):
// `command` without the blanks and tabs around it and without one pair of
// enclosing double quotes. "" for a blank command.
std::string CommandProgram(const std::string& command);

// True when `a` and `b` name the same file or folder: the same text
// (compared without regard to case), or, where both exist, the same short
// form.
bool SamePlace(const std::string& a, const std::string& b);

// True when `command` names the file at `path` (CommandProgram), compared
// as SamePlace compares.
bool CommandNames(const std::string& command, const std::string& path);

// True when the program `command` names has the file name `name` (compared
// without regard to case), in whatever folder: a program of the product's
// by its fixed name, this installation's or another's.
bool CommandNamesFileCalled(const std::string& command, const std::string& name);
