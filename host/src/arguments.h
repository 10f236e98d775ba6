// The command line and the terminal, the platform's way.
#pragma once

#include <string>
#include <vector>

namespace orhost {

// The program's arguments as UTF-8, its name first. Windows hands main() its
// arguments in the ANSI code page; there they are read again as UTF-16.
std::vector<std::string> Utf8Arguments(int pArgc, char** pArgv);

// Whether standard input is a terminal (a person typing).
bool InputIsTerminal();

}  // namespace orhost
