#include "arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <io.h>
#include <stdio.h>

namespace orhost {

std::vector<std::string> Utf8Arguments(int pArgc, char** pArgv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(pArgv, pArgv + pArgc);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &text[0], n, nullptr, nullptr);
    text.resize(text.size() - 1);  // the terminating NUL
    out.push_back(text);
  }
  LocalFree(wide);
  return out;
}

bool InputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace orhost
