// The file operations the readers and writers do, done plainly: the
// baselines that scene and take files are measured against.
//
// Fresh memory is mapped for each read and unmapped after, so the read pays
// its page faults as a reader filling new memory does; glibc's allocator
// would otherwise hand a freed block of the same size back, already touched,
// once its mmap threshold has grown past the file. A reused buffer is the
// limit: the same bytes copied into memory that is already there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

// Reads the whole file into pBuffer (pSize bytes); false on a short read.
inline bool ReadWhole(const std::string& pPath, void* pBuffer, std::size_t pSize) {
    int fd = ::open(pPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t got = 0;
    while (got < pSize) {
        ssize_t n = ::read(fd, static_cast<char*>(pBuffer) + got, pSize - got);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    return got == pSize;
}

inline std::size_t FileSize(const std::string& pPath) {
    struct stat st {};
    return ::stat(pPath.c_str(), &st) == 0 ? std::size_t(st.st_size) : 0;
}

// The file read into memory mapped for this read alone.
inline bool ReadIntoFreshMemory(const std::string& pPath, std::size_t pSize) {
    void* p = ::mmap(nullptr, pSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    bool ok = ReadWhole(pPath, p, pSize);
    ::munmap(p, pSize);
    return ok;
}

// The file read into a buffer kept from read to read (the limit).
inline bool ReadIntoBuffer(const std::string& pPath, std::vector<char>& pBuffer) {
    return ReadWhole(pPath, pBuffer.data(), pBuffer.size());
}

// pBytes as a new file beside pPath, renamed over it: what a save does.
inline bool WriteNewFileOver(const std::string& pPath, const std::string& pBytes) {
    std::string temp = pPath + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(pBytes.data(), 1, pBytes.size(), f) == pBytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(temp.c_str(), pPath.c_str()) == 0;
}

// pBytes as a file of a name not taken, removed after: a new file alone.
inline bool WriteNewFile(const std::string& pPath, const std::string& pBytes) {
    std::FILE* f = std::fopen(pPath.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(pBytes.data(), 1, pBytes.size(), f) == pBytes.size();
    ok = std::fclose(f) == 0 && ok;
    std::remove(pPath.c_str());
    return ok;
}

}  // namespace bench
