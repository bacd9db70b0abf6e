// The form in which the completion steps hand the product's paths to the
// system as a command line in a registry value.
#pragma once

#include <string>

// The command line that names the file at path: the path itself, enclosed in
// double quotes when it holds a blank (so that the system does not cut the
// command at the blank).
std::string CommandLineNaming(const std::string& path);
