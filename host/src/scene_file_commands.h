// The scene-file commands of the script language (save, open, merge,
// import, key, keys) and the model listing of "list".
#pragma once

#include "script.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace orhost {

const std::vector<Command>& FileCommands();
// One line per model: long name, class, parent, namespace.
void ListModels(std::ostream& pOut);

}  // namespace orhost
