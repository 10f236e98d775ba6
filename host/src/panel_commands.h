// The script's panel commands: panel, click, edit.
#pragma once

#include <vector>

#include "script.h"

namespace orhost {

const std::vector<Command>& PanelCommands();

}  // namespace orhost
