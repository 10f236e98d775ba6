#include "verimast/file_names.h"

#include <fcntl.h>

namespace NVerimast {

std::FILE* OpenFile(const std::string& utf8, const char* mode) { return std::fopen(utf8.c_str(), mode); }

int CreateNewFile(const std::string& utf8) {
    return ::open(utf8.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
}

}  // namespace NVerimast
