/*
 * Tests the two ways log lines leave the library: the process-wide callback and the sink that each
 * link can have. `LogCapture` stands in as the process callback and puts the earlier one back at
 * the end, even where a test sets the callback to null. `CollectInto` serves as the sink and
 * appends to the vector passed as its context.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log.h"
#include "log_capture.h"

using namespace NVerimast;

namespace {

// Counts calls, so a test can see whether the macro evaluated its arguments.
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
    // 300 characters go in and exactly the first 127 must come out.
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

namespace {

void CollectInto(void* lines, const char* text, int) { static_cast<std::vector<std::string>*>(lines)->push_back(text); }

}  // namespace

// Each link's sink gets that link's lines; the process-wide callback still gets all.
TEST(Log, EachLinkHasItsOwnSink) {
    LogCapture all;
    std::vector<std::string> first, second;
    {
        CVerimast_Hardware a, b;
        a.SetLinkLogSink(CollectInto, &first);
        b.SetLinkLogSink(CollectInto, &second);
        a.Close();
        b.Init(false, false, false);
        // Detaching between the two closes separates the routes: `first` keeps one line while
        // `all` counts two.
        a.SetLinkLogSink(nullptr, nullptr);
        a.Close();
    }
    EXPECT_EQ(first, std::vector<std::string>{"[Close] Finish"});
    ASSERT_GE(second.size(), 2u);
    // Index 1, because `Init` logs a separator line first.
    EXPECT_EQ(second[1], "[Init] Begin");
    EXPECT_EQ(all.Count("[Close] Finish"), 2u);
    EXPECT_EQ(all.Count("[Init] Begin"), 1u);
    VERIMAST_LOG(kLogInfo, "outside any link");  // no sink outside a link's operation
    EXPECT_EQ(first.size(), 1u);
}

TEST(Log, SinkWorksWithoutAProcessCallback) {
    LogCapture restore;
    // With no process callback, a line must still be formatted when the link has a sink.
    SetLogCallback(nullptr);
    std::vector<std::string> lines;
    CVerimast_Hardware link;
    link.SetLinkLogSink(CollectInto, &lines);
    link.Close();
    EXPECT_EQ(lines, std::vector<std::string>{"[Close] Finish"});
    EXPECT_TRUE(LogCapture::Lines().empty());
}
