// The orhost script language: one command a line, "#" comments, arguments
// with spaces in double quotes (\" and \\ inside quotes).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace orhost {

struct Command {
  const char* name;
  const char* arguments;
  const char* help;
};
const std::vector<Command>& Commands();

// Splits one line into arguments; false with pError for an unterminated quote.
bool Tokenize(const std::string& pLine, std::vector<std::string>& pArgs, std::string& pError);

class ScriptRunner {
 public:
  explicit ScriptRunner(std::ostream& pOut) : mOut(pOut) {}
  // Runs every line; stops at the first failing one. pError then reads
  // "<source>:<line>: <what went wrong>".
  bool Run(std::istream& pIn, const std::string& pSource, std::string& pError);
  // One line (already without its newline); false with pError.
  bool RunLine(const std::string& pLine, std::string& pError);

 private:
  bool Execute(const std::vector<std::string>& pArgs, std::string& pError);
  std::ostream& mOut;
};

}  // namespace orhost
