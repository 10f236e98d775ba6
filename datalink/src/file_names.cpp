#include "verimast/file_names.h"

#include <system_error>

namespace NVerimast {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) { return fs::u8path(utf8); }

std::string Utf8Of(const fs::path& path) { return path.u8string(); }

EPathKind KindOf(const std::string& utf8, uint64_t* size) {
    std::error_code ec;
    const fs::path path = PathOf(utf8);
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return EPathKind::kMissing;
    if (fs::is_directory(status)) return EPathKind::kFolder;
    if (!fs::is_regular_file(status)) return EPathKind::kOther;
    if (size) {
        const uintmax_t n = fs::file_size(path, ec);
        *size = ec ? 0 : uint64_t(n);
    }
    return EPathKind::kRegular;
}

bool RemoveFile(const std::string& utf8) {
    std::error_code ec;
    return fs::remove(PathOf(utf8), ec) && !ec;
}

}  // namespace NVerimast
