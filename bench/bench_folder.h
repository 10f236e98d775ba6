// A private folder for one benchmark run's files, removed at exit.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

namespace bench {

class BenchFolder {
public:
    explicit BenchFolder(const std::string& pStem)
        : mPath((std::filesystem::temp_directory_path() / (pStem + "-" + std::to_string(long(getpid())))).string()) {
        std::filesystem::create_directories(mPath);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

}  // namespace bench
