#include "verimast/file_names.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace NVerimast {

std::FILE* OpenFile(const std::string& utf8, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));  // ASCII letters
    return _wfopen(PathOf(utf8).c_str(), wideMode.c_str());
}

int CreateNewFile(const std::string& utf8) {
    return _wopen(PathOf(utf8).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}

}  // namespace NVerimast
