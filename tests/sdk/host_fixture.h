// Every test starts from a fresh host with its own configuration folder and
// leaves nothing behind for the next one.
#pragma once

#include <fbsdk/fbhost.h>
#include <gtest/gtest.h>

#include "temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mTemp = std::make_unique<TempFolder>();
    ASSERT_FALSE(mTemp->Path().empty());
    mFolder = mTemp->Path();
    ORSDK2015::host::SetConfigFolder(mFolder);
    ORSDK2015::host::SetTraceFile("");
    ORSDK2015::host::SetTraceToStderr(false);
    ORSDK2015::host::ResetState();
  }
  void TearDown() override {
    ORSDK2015::host::ResetState();
    mTemp.reset();
  }
  std::unique_ptr<TempFolder> mTemp;
  std::string mFolder;
};
