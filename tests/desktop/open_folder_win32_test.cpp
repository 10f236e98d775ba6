// Showing a folder on Windows: the shell is asked to open it; a folder that
// is not there, or a file in its place, is refused, so the caller can say
// where it is instead.
#include <gtest/gtest.h>

#include "open_folder.h"
#include "temp_folder.h"

namespace {

TEST(OpenFolderOnDesktop, TheShellOpensAFolderThatExists) {
    TempFolder folder;
    EXPECT_TRUE(OpenFolderOnDesktop(folder.Path()));
    EXPECT_FALSE(OpenFolderOnDesktop(folder.File("not there")));
    folder.Write("tool.bat", "echo started > started.txt\r\n");
    EXPECT_FALSE(OpenFolderOnDesktop(folder.File("tool.bat")));
}

}  // namespace
