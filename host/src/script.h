// The orhost script language: one command a line, "#" comments, arguments
// with spaces in double quotes (\" and \\ inside quotes).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace orhost {

struct Command;

// One line's command as its handler gets it: the words (args[0] the command's
// name), where it prints, and where it says what went wrong when it fails.
struct CommandCall {
  const Command& command;
  const std::vector<std::string>& args;
  std::ostream& out;
  std::string& error;

  std::size_t Count() const { return args.size() - 1; }  // the words after the name
  // The error "usage: NAME ARGUMENTS"; false, for a handler to return.
  bool Usage() const;
};

// One row of the command table: what --help prints and what runs the line.
struct Command {
  const char* name;
  const char* arguments;
  const char* help;
  bool (*run)(const CommandCall& pCall);
};
// Every command, as --help lists them: this file's, then the rows each
// command module adds (viewer, scene files, panels).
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
