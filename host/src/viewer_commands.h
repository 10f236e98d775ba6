// The orhost commands of the viewer: viewer, manipulator, redraw,
// screenshot, mouse, current.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace orhost {

bool IsViewerCommand(const std::string& pName);
// pArgs[0] is the command. False with pError (a usage line when pUsage is given and the arguments are wrong).
bool RunViewerCommand(const std::vector<std::string>& pArgs, const std::string& pUsage, std::ostream& pOut,
                      std::string& pError);
// After an evaluation: a redraw when the viewer is on.
bool RedrawAfterEvaluation(std::string& pError);

}  // namespace orhost
