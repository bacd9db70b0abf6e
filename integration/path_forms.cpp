#include "integration/path_forms.h"

#include "platform/rtl.h"
#include "setup/paths.h"

std::string CommandLineNaming(const std::string& path) {
  if (path.find(' ') == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::string CommandProgram(const std::string& command) {
  const auto first = command.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::string text = command.substr(first, command.find_last_not_of(" \t") - first + 1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

bool SamePlace(const std::string& a, const std::string& b) {
  if (UpperCase(a) == UpperCase(b)) return true;
  const auto shortA = ShortPathName(a);
  const auto shortB = ShortPathName(b);
  return shortA && shortB && UpperCase(*shortA) == UpperCase(*shortB);
}

bool CommandNames(const std::string& command, const std::string& path) {
  return SamePlace(CommandProgram(command), path);
}

bool CommandNamesFileCalled(const std::string& command, const std::string& name) {
  const std::string program = CommandProgram(command);
  return UpperCase(program.substr(ExtractFilePath(program).size())) == UpperCase(name);
}
