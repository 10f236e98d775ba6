#include "arguments.h"

#include <unistd.h>

namespace orhost {

std::vector<std::string> Utf8Arguments(int pArgc, char** pArgv) { return std::vector<std::string>(pArgv, pArgv + pArgc); }

bool InputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

}  // namespace orhost
