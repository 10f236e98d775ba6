// For harnesses of readers that take a path: one private file per process,
// rewritten with each input and removed at exit. The path is kept in plain
// storage, as the exit handler that removes the file may run after the
// process's objects are destroyed.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz_input {

inline char g_path[4096];

inline void Require(bool ok) {
    if (!ok) std::abort();
}

// The file's path; `name` tells the harnesses' files apart in the folder.
inline const char* Path(const char* name) {
    if (!g_path[0]) {
        const char* dir = std::getenv("TMPDIR");
        int n = std::snprintf(g_path, sizeof g_path, "%s/verimast-%s-fuzz-XXXXXX", dir && *dir ? dir : "/tmp", name);
        Require(n > 0 && size_t(n) < sizeof g_path);
        int fd = mkstemp(g_path);
        Require(fd >= 0);
        close(fd);
        std::atexit([] {
            char tmp[sizeof g_path + 4];
            std::snprintf(tmp, sizeof tmp, "%s.tmp", g_path);
            std::remove(tmp);  // a writer's own temporary file, where it keeps one
            std::remove(g_path);
        });
    }
    return g_path;
}

// The input as the whole content of the file.
inline const char* Write(const char* name, const uint8_t* data, size_t size) {
    const char* path = Path(name);
    FILE* f = std::fopen(path, "wb");
    Require(f != nullptr);
    Require(std::fwrite(data, 1, size, f) == size);
    Require(std::fclose(f) == 0);
    return path;
}

}  // namespace fuzz_input
