// Unit1: the directory browser (the form TForm1, its one instance Form1).
#pragma once

#include <optional>
#include <string>

// Shows the browser started from `text` (an entry's text) and returns the
// directory open in its directory list when the user leaves with "Ok";
// nothing on "Cancel" or when the form is closed. The first character of
// `text` chooses the drive; a character that is not an available drive opens
// the browser on another drive, and the installer goes on either way.
std::optional<std::string> BrowseDirectory(const std::string& text);
