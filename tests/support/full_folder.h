// A folder on a filesystem of its own that is full: a small tmpfs mounted
// inside a private temporary folder and filled to its last byte, unmounted
// and removed afterwards. Mounting needs the right to mount (root, as on the
// developers' machines and CI); Mounted() is false where it is not given.
#pragma once

#if defined(__linux__)
#include <sys/mount.h>
#endif

#include <cstdio>
#include <string>

#include "temp_folder.h"

class FullFolder {
public:
    FullFolder() : m_path(m_parent.File("full")) {
        std::error_code ec;
        std::filesystem::create_directory(m_path, ec);
#if defined(__linux__)
        m_mounted = !ec && mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,nr_inodes=64") == 0;
#endif
    }
    ~FullFolder() {
#if defined(__linux__)
        if (m_mounted) umount(m_path.c_str());
#endif
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(File(name), std::ios::binary) << content;
    }
    // Takes every byte left, so the next write fails with ENOSPC.
    void Fill() const {
        FILE* f = std::fopen(File("filler").c_str(), "wb");
        if (!f) return;
        static const char block[1024] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {}
        std::fclose(f);
        // What is left is less than a block: take it byte by byte.
        f = std::fopen(File("filler-tail").c_str(), "wb");
        if (!f) return;
        setvbuf(f, nullptr, _IONBF, 0);
        while (std::fputc(0, f) != EOF) {}
        std::fclose(f);
    }

private:
    TempFolder m_parent;
    std::string m_path;
    bool m_mounted = false;
};
