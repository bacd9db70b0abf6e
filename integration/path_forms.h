// The forms in which the completion steps hand the product's paths to the
// system: as a command line in a registry value, and as a short (8.3) path.
#pragma once

#include <string>

// The command line that names the file at path: the path itself, enclosed in
// double quotes when it holds a blank (so that the system does not cut the
// command at the blank).
std::string CommandLineNaming(const std::string& path);

// The short (8.3) form of path (ShortPathName); fallback, whole, when the
// system gives none (path missing, or no 8.3 names on its volume).
std::string ShortPathOr(const std::string& path, const std::string& fallback);
