// Files by UTF-8 names outside ASCII: the folder and files are made and
// checked through std::filesystem's own wide names, the calls under test get
// the UTF-8 bytes a user's "Storage Path" holds.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "temp_folder.h"
#include "verimast/cgi_take.h"
#include "verimast/file_names.h"

using namespace NVerimast;
namespace fs = std::filesystem;

namespace {

// "takes-Jürgen" and "Ärger.cgi", the non-ASCII letters written out as UTF-8 bytes.
const char kFolderUtf8[] = "takes-J\xc3\xbcrgen";
const char kFileUtf8[] = "\xc3\x84rger.cgi";
const wchar_t kFolderWide[] = L"takes-J\u00fcrgen";
const wchar_t kFileWide[] = L"\u00c4rger.cgi";

// The system's own name: UTF-16 on Windows, the bytes themselves elsewhere.
fs::path Native(const wchar_t* wide, const char* utf8) {
#if defined(_WIN32)
    (void)utf8;
    return fs::path(wide);
#else
    (void)wide;
    return fs::path(utf8);
#endif
}

class FileNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp.Path().empty());
        wideFolder = fs::path(temp.Path()) / Native(kFolderWide, kFolderUtf8);
        ASSERT_TRUE(fs::create_directory(wideFolder));
        folder = temp.File(kFolderUtf8);
        file = folder + std::string(1, char(fs::path::preferred_separator)) + kFileUtf8;
    }
    TempFolder temp;
    fs::path wideFolder;
    std::string folder, file;
};

}  // namespace

TEST_F(FileNames, KindsOfNonAsciiNames) {
    EXPECT_EQ(KindOf(folder), EPathKind::kFolder);
    EXPECT_EQ(KindOf(file), EPathKind::kMissing);
    std::ofstream(wideFolder / Native(kFileWide, kFileUtf8), std::ios::binary) << "12345";
    uint64_t size = 0;
    EXPECT_EQ(KindOf(file, &size), EPathKind::kRegular);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(Utf8Of(PathOf(file)), file);
}

TEST_F(FileNames, CreateOpenAndRemoveUnderNonAsciiNames) {
    const int fd = CreateNewFile(file);
    ASSERT_GE(fd, 0) << std::strerror(errno);
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
    EXPECT_TRUE(fs::is_regular_file(wideFolder / Native(kFileWide, kFileUtf8)));
    EXPECT_EQ(CreateNewFile(file), -1);
    EXPECT_EQ(errno, EEXIST);

    std::FILE* f = OpenFile(file, "wb");
    ASSERT_NE(f, nullptr) << std::strerror(errno);
    std::fputs("ab", f);
    std::fclose(f);
    EXPECT_EQ(fs::file_size(wideFolder / Native(kFileWide, kFileUtf8)), 2u);

    EXPECT_TRUE(RemoveFile(file));
    EXPECT_FALSE(fs::exists(wideFolder / Native(kFileWide, kFileUtf8)));
    EXPECT_FALSE(RemoveFile(file));
}

TEST_F(FileNames, ACgiTakeIsWrittenAndReadBackUnderNonAsciiNames) {
    std::array<CgiRecord, 2> records{};
    records[0][0] = 0xA5;
    records[1][0] = 0x5A;
    int systemError = 0;
    ASSERT_EQ(WriteCgiTake(file.c_str(), records.data(), records.size(), ECgiForm::kBinary, systemError),
              ECgiWriteError::kNone)
        << std::strerror(systemError);
    EXPECT_EQ(fs::file_size(wideFolder / Native(kFileWide, kFileUtf8)), 128u);
    EXPECT_EQ(std::distance(fs::directory_iterator(wideFolder), fs::directory_iterator()), 1) << "no temporary left";
    SCgiTake take;
    std::string error;
    ASSERT_TRUE(ReadCgiTake(file.c_str(), take, error)) << error;
    ASSERT_EQ(take.records.size(), 2u);
    EXPECT_EQ(take.records[1][0], 0x5A);
}
