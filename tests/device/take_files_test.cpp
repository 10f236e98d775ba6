// Names and places of a take's files.
#include <gtest/gtest.h>

#include "take_files.h"

using namespace ORSDK2015;

// The rate has to match a known one: 25.0001 is close to 25 and still gives the default mode, as
// do 48 and 0.
TEST(TakeFiles, TimeModeOfTheCameraFrameRate) {
    const struct {
        double rate;
        FBTimeMode mode;
    } cases[] = {
        {25, kFBTimeMode25Frames},      {23.976, kFBTimeMode23976Frames}, {24, kFBTimeMode24Frames},
        {29.97, kFBTimeMode2997Frames}, {30, kFBTimeMode30Frames},        {50, kFBTimeMode50Frames},
        {60, kFBTimeMode60Frames},      {48, kFBTimeModeDefault},         {25.0001, kFBTimeModeDefault},
        {0, kFBTimeModeDefault},
    };
    for (const auto& c : cases) EXPECT_EQ(TakeTimeMode(c.rate), c.mode) << c.rate;
}

// The colons and the star each become an underscore, so a time between frames keeps a trailing one
// before the extension and differs from the name of the frame itself.
TEST(TakeFiles, NamesAreTimeCodesWithoutColonsOrStars) {
    EXPECT_EQ(TakeFileName(FBTime(10, 20, 30, 12, 0, kFBTimeMode25Frames), kFBTimeMode25Frames, ".fbx"),
              "10_20_30_12.fbx");
    // Between two frames the time string ends in "*".
    FBTime between =
        FBTime(1, 2, 3, 4, 0, kFBTimeMode25Frames) + FBTime(FBTime::TicksPerFrame(kFBTimeMode25Frames) / 2);
    EXPECT_EQ(TakeFileName(between, kFBTimeMode25Frames, ".cgi"), "01_02_03_04_.cgi");
    EXPECT_EQ(TakeFileName(FBTime(0, 0, 1, 0, 0, kFBTimeMode50Frames), kFBTimeMode50Frames, ".cgi"), "00_00_01_00.cgi");
}

TEST(TakeFiles, StoragePathJoinsWithTheSeparator) {
    std::string path = "unchanged";
    // An empty storage folder is refused and the output string is left as it was.
    EXPECT_FALSE(JoinStoragePath("", "a.fbx", path));
    EXPECT_EQ(path, "unchanged");
    ASSERT_TRUE(JoinStoragePath("/takes", "a.fbx", path));
#if defined(_WIN32)
    EXPECT_EQ(path, "/takes\\a.fbx");  // the system's own separator joins
#else
    EXPECT_EQ(path, "/takes/a.fbx");
#endif
    // A folder that already ends in a slash gets no second separator, on Windows either.
    ASSERT_TRUE(JoinStoragePath("/takes/", "a.fbx", path));
    EXPECT_EQ(path, "/takes/a.fbx");
}
