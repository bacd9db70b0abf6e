// Stand-in for the directory browser until it is written: the user cancels.
#include "ui/unit1.h"

std::optional<std::string> BrowseDirectory(const std::string&) { return std::nullopt; }
