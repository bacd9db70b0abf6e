/*
 * Signs a program in place with a command the user supplies. The command is split into words and
 * its placeholders filled in, then it runs directly, without a shell, with its output caught in
 * files beside the program. Its exit status alone is not enough: the file it wrote must match the
 * original in length and in every byte outside the fields that signing rewrites. Only then is it
 * renamed over the program, so a failure at any earlier step leaves the program as it was.
 */
#include "tools/mkdist/sign.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "format/catalog_format.h"
#include "format/file_reader.h"
#include "format/pe_payload.h"

// Handed to posix_spawnp, so the signing tool sees the same environment as mkdist itself.
extern char** environ;

namespace fs = std::filesystem;

namespace packer {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string InPlaceholder = "{in}";
const std::string OutPlaceholder = "{out}";

std::string Quoted(const fs::path& path) { return "'" + EscapedText(path.string()) + "'"; }

// `word` with every {in} and {out} replaced.
std::string Substituted(const std::string& word, const std::string& in, const std::string& out) {
  // One pass from left to right, and inserted text is not scanned again: a path that itself
  // contains "{out}" stays as it is. A placeholder may be part of a word: "-out={out}" with out
  // "/w/x" gives "-out=/w/x".
  std::string result;
  for (size_t at = 0; at < word.size();) {
    if (word.compare(at, InPlaceholder.size(), InPlaceholder) == 0) {
      result += in;
      at += InPlaceholder.size();
    } else if (word.compare(at, OutPlaceholder.size(), OutPlaceholder) == 0) {
      result += out;
      at += OutPlaceholder.size();
    } else {
      result += word[at++];
    }
  }
  return result;
}

// Words as the shell splits them, quotes and backslashes removed.
std::vector<std::string> SplitWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty quoted word from no word at all: a '' b gives three words, the second empty,
  // while extra blanks between words give none.
  bool inWord = false;
  for (size_t at = 0; at < command.size(); ++at) {
    const char ch = command[at];
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (ch == '\'') {
      const size_t close = command.find('\'', at + 1);
      if (close == std::string::npos) throw PackError("the sign command has a single quote that is not closed");
      // Everything up to the closing quote is taken literally, backslashes included.
      word += command.substr(at + 1, close - at - 1);
      at = close;
    } else if (ch == '"') {
      for (++at;; ++at) {
        if (at == command.size()) throw PackError("the sign command has a double quote that is not closed");
        if (command[at] == '"') break;
        // Between double quotes a backslash escapes only a double quote or another backslash;
        // before anything else it is kept, so "a\b" stays a\b.
        if (command[at] == '\\' && at + 1 < command.size() && (command[at + 1] == '"' || command[at + 1] == '\\')) {
          ++at;
        }
        word += command[at];
      }
    } else if (ch == '\\') {
      if (at + 1 == command.size()) throw PackError("the sign command ends in a backslash");
      word += command[++at];
    } else {
      word += ch;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError("cannot read " + Quoted(path) + ": " + std::strerror(errno));
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lines of a log that are not blank, without their line ends and
// trailing blanks.
std::vector<std::string> Lines(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// At most this many lines of the tool's error output are repeated.
constexpr size_t MaxReasonLines = 10;

// What the tool said about its failure, escaped, for the end of mkdist's one
// line: " (it said: ...)" with its error output, its lines joined by " / "
// (the last MaxReasonLines of them), else " (its last line: ...)" from its
// standard output; "" when it said nothing.
std::string ToolReason(const fs::path& errors, const fs::path& output) {
  std::vector<std::string> said = Lines(errors);
  if (!said.empty()) {
    std::string text = said.size() > MaxReasonLines ? "... / " : "";
    // With 13 lines, first is 3: the text starts with "... / " and repeats the last ten.
    const size_t first = said.size() > MaxReasonLines ? said.size() - MaxReasonLines : 0;
    for (size_t k = first; k < said.size(); ++k) text += (k > first ? " / " : "") + said[k];
    return " (it said: " + EscapedText(text) + ")";
  }
  said = Lines(output);
  return said.empty() ? "" : " (its last line: " + EscapedText(said.back()) + ")";
}

// Runs `words` without a shell, standard output into `output` and standard
// error into `errors`; the exit status as waitpid gives it. Throws when the
// program cannot be started.
int Run(const std::vector<std::string>& words, const fs::path& output, const fs::path& errors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, which must stay unchanged until the spawn. The
  // const_cast is needed because the argument array is declared with non-const pointers.
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A name without a slash is looked up in PATH. The call returns its error number instead of
  // setting errno, hence strerror(started) below.
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    throw PackError("the sign command " + Quoted(words[0]) + " cannot be run: " + std::strerror(started));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handler that returns can interrupt the wait; waiting again keeps the child from
    // being left unreaped and its status from being lost.
    if (errno != EINTR) throw PackError("the sign command " + Quoted(words[0]) + " was lost: " + std::strerror(errno));
  }
  return status;
}

// What is wrong with `signedBytes` as the signed form of `original`, "" when nothing.
std::string SignedProblem(const Bytes& original, const Bytes& signedBytes) {
  const FileReader read = MemoryReader(signedBytes.data(), signedBytes.size());
  const PayloadPlace place = LocatePayload(signedBytes.size(), read);
  if (!place.Ok()) return "the file it wrote is damaged: " + place.reason;
  if (!place.Signed()) return "the file it wrote carries no signature (no certificate table)";
  // The catalogue is found from the payload's end, so bytes added or dropped there cannot be
  // accepted. Equal lengths also keep original[at] within bounds in the loop below.
  if (place.end != original.size()) {
    return "the file it wrote holds " + std::to_string(place.end) + " bytes before its certificate table, not the " +
           std::to_string(original.size()) + " bytes it was given";
  }
  for (uint64_t at = 0; at < place.end; ++at) {
    // Signing has to change two fields in the headers: the checksum and the directory entry that
    // points to the certificate table.
    const bool rewritten = (at >= place.checksumAt && at < place.checksumAt + PeChecksumFieldSize) ||
                           (at >= place.securityEntryAt && at < place.securityEntryAt + PeDirectoryEntrySize);
    if (!rewritten && signedBytes[at] != original[at]) {
      return "the file it wrote differs from the one it was given at byte " + std::to_string(at) +
             ", outside the signature";
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> SignCommandWords(const std::string& command, const std::string& in,
                                          const std::string& out) {
  if (command.find(InPlaceholder) == std::string::npos || command.find(OutPlaceholder) == std::string::npos) {
    throw PackError("the sign command must name the file to sign as {in} and the file to write as {out}");
  }
  // Splitting comes before substitution, so a path with blanks or quotes stays within one
  // argument: "tool {in} {out}" gives three words whatever the paths hold.
  std::vector<std::string> words = SplitWords(command);
  if (words.empty()) throw PackError("the sign command is empty");
  for (std::string& word : words) word = Substituted(word, in, out);
  return words;
}

void SignProgram(const std::string& command, const fs::path& program) {
  // All three files lie in the program's own folder, which keeps the final rename within one
  // directory.
  const fs::path out = program.parent_path() / (".signed-" + program.filename().string());
  const fs::path log = program.parent_path() / (".sign-output-" + program.filename().string());
  const fs::path errors = program.parent_path() / (".sign-errors-" + program.filename().string());
  // Done before any file is touched, so a malformed command throws without side effects.
  const std::vector<std::string> words = SignCommandWords(command, program.string(), out.string());
  const std::string what = "signing " + Quoted(program.filename()) + " failed: ";
  std::error_code ec;
  // A file left from an earlier run must not pass for this run's result.
  fs::remove(out, ec);
  // Removes the files on every way out, exceptions included. Errors are ignored, since a
  // destructor must not throw during unwinding, and after a successful rename `out` is simply
  // gone.
  struct Cleanup {
    fs::path out, log, errors;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove(out, ignored);
      fs::remove(log, ignored);
      fs::remove(errors, ignored);
    }
  } cleanup{out, log, errors};

  const int status = Run(words, log, errors);
  // Read now, while the logs still exist, so that each failure below can quote the tool.
  const std::string tail = ToolReason(errors, log);
  if (WIFSIGNALED(status)) {
    throw PackError(what + "the sign command was killed by signal " + std::to_string(WTERMSIG(status)) + tail);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw PackError(what + "the sign command ended with status " + std::to_string(WEXITSTATUS(status)) + tail);
  }
  // A tool may report success without writing anything.
  if (!fs::is_regular_file(out, ec)) throw PackError(what + "the sign command wrote no file {out}" + tail);
  const std::string problem = SignedProblem(ReadBytes(program), ReadBytes(out));
  if (!problem.empty()) throw PackError(what + problem);
  fs::rename(out, program, ec);
  if (ec) throw PackError(what + "cannot put the signed file in its place: " + ec.message());
}

}  // namespace packer
