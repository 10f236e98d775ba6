// The orhost commands of the viewer: viewer, manipulator, redraw,
// screenshot, mouse, current.
#pragma once

#include <string>
#include <vector>

#include "script.h"

namespace orhost {

const std::vector<Command>& ViewerCommands();
// After an evaluation: a redraw when the viewer is on.
bool RedrawAfterEvaluation(std::string& pError);

}  // namespace orhost
