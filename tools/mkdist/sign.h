// Signing a Windows program of a distribution with the maker's own signing
// command (mkdist --sign-command), run as a build step.
//
// The command line is split into words as a POSIX shell splits a simple
// command, and no further: blanks (spaces, tabs, line ends) separate words;
// single quotes keep everything up to the next single quote; double quotes
// keep everything up to the next unescaped double quote, a backslash in them
// escaping only \ and "; outside quotes a backslash keeps the next character.
// There are no variables, globs, redirections or pipes: the first word is the
// program, found on PATH, and it runs without a shell. In every word the
// placeholders {in} and {out} are replaced by the file to sign and the file
// to write, so a file name becomes part of one word whatever it holds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/mkdist/packer.h"

namespace packer {

// The words of `command` with {in} and {out} replaced. Throws PackError for
// an empty command, an unterminated quote, a backslash at the end, and a
// command that lacks {in} or {out}.
std::vector<std::string> SignCommandWords(const std::string& command, const std::string& in,
                                          const std::string& out);

// Signs `program` in place: runs `command` (standard input kept; standard
// output and error gathered) with {in} the program and {out} a new file
// beside it, then puts the signed file in the program's place. The signed
// file must carry a sound certificate table (format/pe_payload.h) and
// differ from the program only there and in the two header fields that
// signing rewrites. Throws PackError, one line that names the program and
// ends with what the command said (its error output, up to its last ten
// lines joined by " / ", else the last line of its standard output), when
// the command cannot be run, fails, is killed, writes no file, or writes one
// that breaks these rules; the program is then as it was and the new file
// is removed.
void SignProgram(const std::string& command, const std::filesystem::path& program);

}  // namespace packer
