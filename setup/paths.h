// Path and name helpers shared by every stage.
#pragma once

#include <string>

// dir and name joined with one backslash: name alone when dir is empty; no
// backslash added when dir already ends in one. name is used unchanged.
std::string JoinPath(const std::string& dir, const std::string& name);

// The extension of name: from its last "." to the end, provided no "\" or ":"
// follows that "."; "" when there is none.
std::string ExtractExtension(const std::string& name);

// name with its extension replaced by ext (ext includes the dot), or with ext
// appended when name has no extension.
std::string ChangeExtension(const std::string& name, const std::string& ext);

// Letters a-z made A-Z; every other byte unchanged.
std::string UpperCase(const std::string& text);

// The directory part of path: up to and including its last "\" or ":"; "" when
// it has neither.
std::string ExtractFilePath(const std::string& path);

// text cut to at most 255 characters, as when copied into a 256-byte buffer
// for the system.
std::string SystemPath(const std::string& text);
