// The take reader reads a line amid the text it holds, past its line feed,
// where ParseCgiTextLine reads it within its own bounds: every line must come
// out as ParseCgiTextLine reads it, bit for bit, and refused where that
// refuses it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "verimast/cgi_take.h"

using namespace NVerimast;

namespace {

// Lines of the recorder's shape: a frame, nine values, the integer, the track.
const char* const kPlainLines[] = {
    "R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25",
    "R-2147483648.00,4.99999857,0.00299999956,1.50999987,0.0399999917,-4.98699999,0.5,-24.0000038,-0.49982506,"
    "-2.79999995,0,0.000199999995",
    "R4294967295.00,-0.000123456789,123456789,-12345678.9,0.00000000000001,-0,0000000000000012,1.,.5,-.5,-0,9.5",
    "R0.00,9007199254740991,0.999999999999999,1,2,3,4,5,6,7,123456789012345,8",
};

// The line with plain lines after it, so that the take reader reads it
// amid a take.
std::string WithRoomAfter(const std::string& line) {
    std::string text = line + "\n";
    for (int i = 0; i < 4; ++i) text += std::string(kPlainLines[0]) + "\n";
    return text;
}

// The take reader's first record of `line`, against the line parser's.
void ExpectReadAsTheLineParserReadsIt(const std::string& line) {
    if (line.find('\n') != std::string::npos) return;  // two lines: the take reader's own business
    const std::string text = WithRoomAfter(line);
    SCgiTake take;
    ParseCgiTake(reinterpret_cast<const uint8_t*>(text.data()), text.size(), take);
    CgiRecord expected{};
    const bool ok = ParseCgiTextLine(line.data(), line.data() + line.size(), expected);
    ASSERT_EQ(take.badLine, ok ? 0u : 1u) << '"' << line << '"';
    if (ok) {
        ASSERT_EQ(take.records.size(), 5u) << line;
        EXPECT_EQ(take.records[0], expected) << '"' << line << '"';
    }
}

}  // namespace

// Every line one byte away from a plain one: each byte replaced by each of
// the characters a reading could confuse, dropped, or doubled.
TEST(CgiPlainLines, LinesNearThePlainFormReadAsTheLineParserReadsThem) {
    const char replacements[] = "059.-+, e\t\r\nxE";
    for (const char* base : kPlainLines) {
        const std::string plain = base;
        SCOPED_TRACE(plain);
        ExpectReadAsTheLineParserReadsIt(plain);
        for (size_t at = 0; at < plain.size(); ++at) {
            for (size_t k = 0; k < sizeof replacements; ++k) {  // the last is the NUL byte
                std::string changed = plain;
                changed[at] = replacements[k];
                ExpectReadAsTheLineParserReadsIt(changed);
            }
            ExpectReadAsTheLineParserReadsIt(plain.substr(0, at) + plain.substr(at + 1));
            ExpectReadAsTheLineParserReadsIt(plain.substr(0, at + 1) + plain.substr(at));
        }
    }
}

// Records the recorder writes, with values of every size and sign, as text:
// the take reader reads each as the line parser does.
TEST(CgiPlainLines, RecorderLinesReadByTheTakeReaderAsTheLineParserReadsThem) {
    std::mt19937 random(20261224);
    std::vector<CgiRecord> records(4000);
    std::string text;
    char line[kCgiMaxLine + 1];
    for (CgiRecord& r : records) {
        r.fill(0);
        StoreWireWord(r.data() + kWireFrame, random());
        for (int offset :
             {kWireX, kWireY, kWireZ, kWirePan, kWireTilt, kWireRoll, kWireZoom, kWireFocus, kWireIris, kWireTrack}) {
            // A magnitude from 1e-4 to 1e8, or now and then any bits at all
            // (mostly written with an exponent, some NaN or infinite).
            float value;
            if (random() % 64 == 0) {
                uint32_t bits = random();
                std::memcpy(&value, &bits, sizeof value);
            } else {
                value = float(std::pow(10.0, double(random() % 1200) / 100.0 - 4) * (random() % 2 ? 1 : -1));
            }
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            StoreWireWord(r.data() + offset, bits);
        }
        text.append(line, FormatCgiTextLine(r.data(), line)).push_back('\n');
    }

    std::vector<CgiRecord> expected;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', text.size()));
        CgiRecord r{};
        ASSERT_TRUE(ParseCgiTextLine(p, feed, r));
        expected.push_back(r);
        p = feed + 1;
    }
    SCgiTake take;
    ParseCgiTake(reinterpret_cast<const uint8_t*>(text.data()), text.size(), take);
    ASSERT_EQ(take.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(take.records[i], expected[i]) << "line " << i + 1;
}
