// Every test starts from a fresh host with its own configuration folder and
// leaves nothing behind for the next one.
#pragma once

#include <fbsdk/fbhost.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fbsdk-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    mFolder = made;
    ORSDK2015::host::SetConfigFolder(mFolder);
    ORSDK2015::host::SetTraceFile("");
    ORSDK2015::host::SetTraceToStderr(false);
    ORSDK2015::host::ResetState();
  }
  void TearDown() override {
    ORSDK2015::host::ResetState();
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }
  std::string mFolder;
};
