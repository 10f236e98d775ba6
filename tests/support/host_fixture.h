// Every test starts from a fresh host with its own configuration folder and
// leaves nothing behind for the next one.
#pragma once

#include <fbsdk/fbhost.h>
#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(config.Path().empty());
        ORSDK2015::host::ResetState();
        ORSDK2015::host::SetTraceToStderr(false);
        ORSDK2015::host::SetTraceFile("");
        ORSDK2015::host::SetConfigFolder(config.Path());
    }
    void TearDown() override { ORSDK2015::host::ResetState(); }

    TempFolder config;
    const std::string mFolder = config.Path();
};
