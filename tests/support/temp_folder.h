// A private temporary folder, removed with everything in it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempFolder {
public:
    TempFolder() {
        std::mt19937_64 rng(std::random_device{}() ^
                            uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::error_code ec;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            auto p = std::filesystem::temp_directory_path(ec) / ("verimast-" + std::to_string(rng()));
            if (std::filesystem::create_directory(p, ec)) m_path = p.string();
        }
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Joined with the system's own separator, as the plug-in joins its Storage Path.
    std::string File(const std::string& name) const { return m_path + kSeparator + name; }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(File(name), std::ios::binary) << content;
    }

private:
#if defined(_WIN32)
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif
    std::string m_path;
};
