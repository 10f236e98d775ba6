#include <gtest/gtest.h>

#include <string>

#include "log.h"
#include "log_capture.h"

using namespace NVerimast;

namespace {

int g_evaluations = 0;
int Counted() { return ++g_evaluations; }

}  // namespace

TEST(Log, NothingHappensWithoutCallback) {
    LogCapture restore;  // restores whatever was installed before
    SetLogCallback(nullptr);
    g_evaluations = 0;
    VERIMAST_LOG(kLogError, "value %d", Counted());
    EXPECT_EQ(g_evaluations, 0);  // not even the arguments are evaluated
    EXPECT_TRUE(LogCapture::Lines().empty());
}

TEST(Log, FormatsLevelAndCutsAt127Characters) {
    LogCapture log;
    VERIMAST_LOG(kLogWarning, "Last Error - %d", 2);
    std::string longText(300, 'x');
    VERIMAST_LOG(kLogInfo, "%s", longText.c_str());
    ASSERT_EQ(LogCapture::Lines().size(), 2u);
    EXPECT_EQ(LogCapture::Lines()[0].first, "Last Error - 2");
    EXPECT_EQ(LogCapture::Lines()[0].second, 2);
    EXPECT_EQ(LogCapture::Lines()[1].first, std::string(127, 'x'));
}

TEST(Log, NullCallbackStopsMessages) {
    LogCapture log;
    VERIMAST_LOG(kLogInfo, "one");
    SetLogCallback(nullptr);
    VERIMAST_LOG(kLogInfo, "two");
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"one"});
}
