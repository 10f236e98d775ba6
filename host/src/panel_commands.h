// The script's panel commands: panel, click, edit.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace orhost {

struct Command;
const std::vector<Command>& PanelCommands();
bool IsPanelCommand(const std::string& pName);
// pArgs[0] is the command; false with pError.
bool RunPanelCommand(const std::vector<std::string>& pArgs, std::ostream& pOut, std::string& pError);

}  // namespace orhost
