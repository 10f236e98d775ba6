// The folder a file name names, on every platform.
#include <gtest/gtest.h>

#include "reveal.h"

namespace {

// The later separator wins whichever kind it is: "/data/a/b\log.txt" gives "/data/a/b". A
// separator at the end is simply dropped, and a name without one comes back unchanged, as does the
// empty name.
TEST(FolderOfFile, CutsAtTheLastSeparatorOfEitherKind) {
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"/data/takes/logComm_10-00-00.txt", "/data/takes"},
        {"C:\\takes\\logComm.txt", "C:\\takes"},
        {"/data/takes\\day 1/log.txt", "/data/takes\\day 1"},
        {"/data/a/b\\log.txt", "/data/a/b"},
        {"/data/takes/", "/data/takes"},
        {"log.txt", "log.txt"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderOfFile(c.name), c.folder);
    }
}

}  // namespace
