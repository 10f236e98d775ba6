#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "temp_folder.h"
#include "verimast/cgi_take.h"
#include "wire_encoder.h"

using namespace NVerimast;
using VerimastWire::DecodeWireFields;
using VerimastWire::WireFields;

namespace {

const char kTakeLine[] = "R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25";

bool ParseLine(const std::string& line, CgiRecord& record) {
    return ParseCgiTextLine(line.data(), line.data() + line.size(), record);
}

// A line is read within its bounds by the line parser, and by words (or by
// wider registers, with room to load after it) where a take has bytes after
// it: every reading must give the same record.
bool ParseLineBothWays(const std::string& line, CgiRecord& record) {
    bool ok = ParseLine(line, record);
    SCgiTake take;
    std::string text = line + "\n" + line + "\n";
    for (int i = 0; i < 4; ++i) text += std::string(kTakeLine) + "\n";
    ParseCgiTake(reinterpret_cast<const uint8_t*>(text.data()), text.size(), take);
    EXPECT_EQ(take.badLine, ok ? 0u : 1u) << line;
    EXPECT_EQ(take.records.size(), ok ? 6u : 0u) << line;
    if (ok && !take.records.empty()) {
        EXPECT_EQ(take.records[0], record) << line;
    }
    return ok;
}

SCgiTake Parse(const std::string& bytes) {
    SCgiTake take;
    ParseCgiTake(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), take);
    return take;
}

CgiRecord Encoded(const WireFields& f) {
    CgiRecord r;
    VerimastWire::EncodeWirePacket(f, r.data());
    std::memset(r.data(), 0, 4);  // as recorded: the sync bytes are consumed
    return r;
}

// Records with what a take carries: time codes, plain frame numbers, negative
// (calibrated) lens values, and floats that need every digit.
std::vector<CgiRecord> SampleTake() {
    std::vector<CgiRecord> take;
    for (uint32_t n = 0; n < 50; ++n) {
        WireFields f;
        f.packetNumber = n;
        f.frameWord = n % 2 ? VerimastWire::TimeCodeWord(23, 59, 59, n % 25) : 1000000 + n;
        f.x = 0.1f * float(n), f.y = -1.0f / 3.0f, f.z = 1e-30f * float(n);
        f.pan = -0.0f, f.tilt = 359.99997f, f.roll = std::numeric_limits<float>::denorm_min();
        f.zoom = -35.125f, f.focus = -1.0f / 7.0f, f.iris = 2.8f;
        f.track = 123456.79f;
        take.push_back(Encoded(f));
    }
    return take;
}

// The words a text line carries: frame, x to iris, track.
void ExpectSameTextWords(const CgiRecord& a, const CgiRecord& b) {
    for (int offset : {8, 16, 20, 24, 28, 32, 36, 40, 44, 48, 56}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(LoadWireWord(a.data() + offset), LoadWireWord(b.data() + offset));
    }
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(CgiText, LineReadsAsItsFields) {
    CgiRecord r;
    ASSERT_TRUE(ParseLine(kTakeLine, r));
    WireFields f = DecodeWireFields(r.data());
    EXPECT_EQ(f.frameWord, 100u);
    EXPECT_EQ(f.x, 1.5f);
    EXPECT_EQ(f.y, 2.5f);
    EXPECT_EQ(f.z, 3.5f);
    EXPECT_EQ(f.pan, 10.0f);
    EXPECT_EQ(f.tilt, 20.0f);
    EXPECT_EQ(f.roll, 30.0f);
    EXPECT_EQ(f.zoom, -35.0f);
    EXPECT_EQ(f.focus, -0.5f);
    EXPECT_EQ(f.iris, 2.8f);
    EXPECT_EQ(f.track, 1.25f);
    EXPECT_EQ(LoadWireWord(r.data()), 0u);
    EXPECT_EQ(f.packetNumber, 0u);
    EXPECT_EQ(LoadWireWord(r.data() + kWireChecksum), ComputeChecksum(r.data()));
}

// What the line format accepts and refuses, scanf's way.
TEST(CgiText, AcceptsWhatTheFormatAccepts) {
    struct {
        const char* line;
        bool ok;
        float track;  // when accepted
    } const cases[] = {
        {"X100.00, 1.5,\t2.5,3.5,10,20,30,-35,-0.5,2.8, 7, 1.25", true, 1.25f},  // any letter, spaces before numbers
        {" 100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25\r", true, 1.25f},     // CR left by a text-mode writer
        {"R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25 trailing", true, 1.25f},
        {"R+100.00,+1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,0x1p3", true, 8.0f},
        {"R-5.00,1e1,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1e60", true, INFINITY},
        {"R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,1.25", false, 0},  // the integer missing: 12 values
        {"R100.0,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25", false, 0},
        {"R100 .00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25", false, 0},
        {"R100.00,1.5,,3.5,10,20,30,-35,-0.5,2.8,0,1.25", false, 0},
        {"R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,", false, 0},
        {"R+-1.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25", false, 0},
        {"R4294967296.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25", false, 0},  // beyond the frame word
        {"R", false, 0},
        {"", false, 0},
        {",100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25", true, 1.25f},  // a comma for the letter
        {"R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,123456789012345678,1.25", true, 1.25f},
        {"R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,12345678901234567890,1.25", false, 0},  // beyond a long long
        {"R-2147483648.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25", true, 1.25f},
        {"R0000000000000001.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25", true, 1.25f},
        {"R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25.5", true, 1.25f},  // read up to a second point
        {"R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,-", false, 0},
        {"R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,.5", true, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CgiRecord r;
        ASSERT_EQ(ParseLineBothWays(c.line, r), c.ok);
        if (c.ok) {
            EXPECT_EQ(DecodeWireFields(r.data()).track, c.track);
        }
        // The C library's own reading of the format agrees (its %d cannot
        // refuse a frame beyond the word or a number beyond a long long, so
        // those cases are ours alone).
        if (std::strstr(c.line, "4294967296") || std::strstr(c.line, "12345678901234567890")) continue;
        char type;
        int frame, unused;
        float v[10];
        int n = std::sscanf(c.line, "%c%d.00,%f,%f,%f,%f,%f,%f,%f,%f,%f,%d,%f", &type, &frame, &v[0], &v[1], &v[2],
                            &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &unused, &v[9]);
        EXPECT_EQ(n == 13, c.ok) << n;
        if (c.ok) {
            EXPECT_EQ(v[9], c.track);
        }
    }
}

// Values read to the bit as the full "%f" rule rounds them, also where a
// quick reading of plain decimals could round twice or stop early.
TEST(CgiText, ValuesRoundOnceToTheNearestFloat) {
    struct {
        const char* text;
        float value;
    } cases[] = {
        {"0.1", 0.1f},
        {"-0", -0.0f},
        {"1.", 1.0f},
        {"16777217", 16777216.0f},  // halfway between two floats: to the even one
        {"16777219", 16777220.0f},
        {"16777217.000000001", 16777218.0f},  // just above halfway
        {"8.000001430511474", 8.00000095f},   // below halfway, by less than a double's step there
        {"0.100000001490116119384765625", 0.1f},
        {"9007199254740993", 9007199254740992.0f},
        {"123456789012345678901", 123456789012345678901.0f},
        {"1.5e2", 150.0f},
        {"0x1p4", 16.0f},
        {"1e39", std::numeric_limits<float>::infinity()},
        {"1e-50", 0.0f},
        {"00000000000000000000000000002.5", 2.5f},
        // Around the lengths a reading by words changes at: seven and eight
        // whole digits, eight, nine, fifteen and sixteen after the point.
        {"1234567.5", 1234567.5f},
        {"12345678.5", 12345678.0f},
        {"0.12345678", 0.12345678f},
        {"0.123456789", 0.123456789f},
        {"0.000000000000001", 1e-15f},
        {"0.0000000000000001", 1e-16f},
        {"9.99999999999999", 10.0f},
        {"-24.0000038", -24.0000038f},
        {"0.00299999956", 0.00299999956f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // As the last value and as one followed by others.
        for (bool last : {true, false}) {
            std::string line = last ? std::string("R1.00,0,0,0,0,0,0,0,0,0,0,") + c.text
                                    : std::string("R1.00,") + c.text + ",0,0,0,0,0,0,0,0,0,0";
            CgiRecord r;
            ASSERT_TRUE(ParseLineBothWays(line, r));
            WireFields f = DecodeWireFields(r.data());
            float value = last ? f.track : f.x;
            EXPECT_EQ(std::memcmp(&value, &c.value, sizeof value), 0) << value;
        }
    }
}

TEST(CgiText, MalformedLineIsReportedByNumber) {
    std::string good = std::string(kTakeLine) + "\n";
    SCgiTake take = Parse(good + good + "R100.00,1.5\n" + good);
    EXPECT_EQ(take.form, ECgiForm::kText);
    EXPECT_EQ(take.records.size(), 2u);
    EXPECT_EQ(take.badLine, 3u);
    EXPECT_NE(take.problem.find("line 3 "), std::string::npos) << take.problem;

    take = Parse(good + "R100.00," + std::string(1100, '1') + "\n");
    EXPECT_EQ(take.records.size(), 1u);
    EXPECT_EQ(take.badLine, 2u);
    EXPECT_NE(take.problem.find("1023"), std::string::npos) << take.problem;

    take = Parse(good + kTakeLine);  // no line feed after the last line: read, and said
    EXPECT_EQ(take.records.size(), 2u);
    EXPECT_TRUE(take.lastLineUnterminated);
    EXPECT_TRUE(take.problem.empty());

    take = Parse("");
    EXPECT_EQ(take.form, ECgiForm::kText);
    EXPECT_TRUE(take.records.empty());
    EXPECT_TRUE(take.problem.empty());
}

TEST(CgiBinary, ShortTailIsReportedNotRead) {
    std::vector<CgiRecord> records = SampleTake();
    std::string bytes(reinterpret_cast<const char*>(records.data()), records.size() * 64);
    for (size_t tail : {size_t(0), size_t(10), size_t(63)}) {
        SCOPED_TRACE(tail);
        SCgiTake take = Parse(bytes + std::string(tail, '\x01'));
        EXPECT_EQ(take.form, ECgiForm::kBinary);
        ASSERT_EQ(take.records.size(), records.size());
        EXPECT_EQ(take.records.back(), records.back());
        EXPECT_EQ(take.tailBytes, tail);
        EXPECT_EQ(take.problem.empty(), tail == 0);
    }
    // One byte of 0x80 anywhere makes a file binary.
    std::string text = std::string(kTakeLine) + "\n" + std::string(kTakeLine) + "\n";
    EXPECT_EQ(Parse(text).form, ECgiForm::kText);
    text.back() = '\x80';
    EXPECT_EQ(Parse(text).form, ECgiForm::kBinary);
}

TEST(CgiFiles, BinaryTextRoundTrip) {
    TempFolder folder;
    std::vector<CgiRecord> records = SampleTake();
    std::string bin = folder.File("take.cgi"), txt = folder.File("take.txt"), again = folder.File("again.cgi");
    int err = -1;
    ASSERT_EQ(WriteCgiTake(bin.c_str(), records.data(), records.size(), ECgiForm::kBinary, err), ECgiWriteError::kNone);
    SCgiTake fromBinary;
    std::string error;
    ASSERT_TRUE(ReadCgiTake(bin.c_str(), fromBinary, error)) << error;
    EXPECT_EQ(fromBinary.form, ECgiForm::kBinary);
    EXPECT_EQ(fromBinary.records, records);

    ASSERT_EQ(WriteCgiTake(txt.c_str(), records.data(), records.size(), ECgiForm::kText, err), ECgiWriteError::kNone);
    SCgiTake fromText;
    ASSERT_TRUE(ReadCgiTake(txt.c_str(), fromText, error)) << error;
    EXPECT_EQ(fromText.form, ECgiForm::kText);
    ASSERT_EQ(fromText.records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameTextWords(fromText.records[i], records[i]);
    }
    // Text to binary and back gives the same text, byte for byte.
    ASSERT_EQ(WriteCgiTake(again.c_str(), fromText.records.data(), fromText.records.size(), ECgiForm::kBinary, err),
              ECgiWriteError::kNone);
    SCgiTake back;
    ASSERT_TRUE(ReadCgiTake(again.c_str(), back, error));
    EXPECT_EQ(back.records, fromText.records);
    std::string line(kCgiMaxLine + 1, '\0');
    line.resize(FormatCgiTextLine(back.records[1].data(), line.data()));
    EXPECT_EQ(Slurp(txt).substr(Slurp(txt).find('\n') + 1, line.size()), line);
}

// A file reads as its bytes do in memory, whatever falls on the edges of the
// pieces the file is read in: lines split over them, an over-long line whose
// line feed comes pieces later or never, a binary byte long after a bad line.
TEST(CgiFiles, FileReadsAsItsBytes) {
    const std::string good = std::string(kTakeLine) + "\n";
    std::string many;
    while (many.size() < 300000) many += good;
    std::string shifted = "R7.00,1,2,3,4,5,6,7,8,9,0,1\n" + many;
    std::string longLine = "R1.00," + std::string(70000, '1');
    // Lines as the recorder writes them, of many lengths, so that the reads'
    // edges cut numbers at every place.
    std::string written;
    for (uint32_t n = 0; written.size() < 300000; ++n) {
        WireFields f;
        f.frameWord = VerimastWire::TimeCodeWord(n / 90000, n / 1500 % 60, n / 25 % 60, n % 25);
        f.x = 0.001f * float(n * n % 9973), f.y = -float(n) / 7.0f, f.z = 1.0f / float(n + 1);
        f.pan = 1e-6f * float(n), f.tilt = float(n % 360) - 180.0f, f.roll = 0.5f;
        f.zoom = -float(n % 97) / 3.0f, f.focus = 1e9f / float(n + 1), f.iris = 2.8f, f.track = float(n) / 1024.0f;
        char line[kCgiMaxLine + 1];
        CgiRecord r = Encoded(f);
        written.append(line, FormatCgiTextLine(r.data(), line)).push_back('\n');
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"written lines", written},
        {"written lines shifted", "R1.00,0,0,0,0,0,0,0,0,0,0,0\n" + written},
        {"many lines", many},
        {"lines shifted over the edges", shifted},
        {"unterminated last line", many + kTakeLine},
        {"empty", ""},
        {"bad line late", many + "R1.00,2\n" + good},
        {"over-long line terminated pieces later", many + longLine + "\n" + good},
        {"over-long line never terminated", many + longLine},
        {"over-long line at the start", longLine + "\n"},
        {"line feed just past 1023 characters", "R1.00," + std::string(1017, '1') + "\n" + good},
        {"binary byte late", many + "\x80"},
        {"binary byte after a bad line", "x\n" + many + "\x90" + std::string(63, 'a')},
        {"binary with a tail", std::string(64 * 2000, '\x81') + "abc"},
    };
    TempFolder folder;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string path = folder.File("take.cgi");
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        SCgiTake fromFile, inMemory = Parse(bytes);
        std::string error;
        ASSERT_TRUE(ReadCgiTake(path.c_str(), fromFile, error)) << error;
        EXPECT_EQ(fromFile.form, inMemory.form);
        EXPECT_EQ(fromFile.records, inMemory.records);
        EXPECT_EQ(fromFile.badLine, inMemory.badLine);
        EXPECT_EQ(fromFile.lastLineUnterminated, inMemory.lastLineUnterminated);
        EXPECT_EQ(fromFile.tailBytes, inMemory.tailBytes);
        EXPECT_EQ(fromFile.problem, inMemory.problem);
        if (bytes == written) {  // and as the line parser reads each line within its bounds
            EXPECT_TRUE(inMemory.problem.empty()) << inMemory.problem;
            size_t at = 0, index = 0;
            for (size_t feed; (feed = bytes.find('\n', at)) != std::string::npos; at = feed + 1, ++index) {
                CgiRecord r;
                ASSERT_TRUE(ParseLine(bytes.substr(at, feed - at), r));
                ASSERT_LT(index, fromFile.records.size());
                ASSERT_EQ(fromFile.records[index], r) << bytes.substr(at, feed - at);
            }
            EXPECT_EQ(index, fromFile.records.size());
        }
    }
}

// A take's records are held whole: a file past the budget (sparse, costing
// nothing on disk) is refused before a byte of it is read.
TEST(CgiFiles, AFileLargerThanATakeCanBeIsRefusedUnread) {
    TempFolder folder;
    const std::string path = folder.File("huge.cgi");
    folder.Write("huge.cgi", std::string(64, '\x90'));
    std::filesystem::resize_file(path, kCgiMaxFileBytes + 1);
    SCgiTake take;
    std::string error;
    EXPECT_FALSE(ReadCgiTake(path.c_str(), take, error));
    EXPECT_EQ(error, "cannot read '" + path +
                         "': it holds 1.0 GiB (1073741825 bytes), more than a take can (at most 1073741824 bytes)");
    EXPECT_TRUE(take.records.empty());
}

TEST(CgiFiles, ReadingAndWritingFailuresSayWhy) {
    TempFolder folder;
    SCgiTake take;
    std::string error;
    EXPECT_FALSE(ReadCgiTake(folder.File("missing.cgi").c_str(), take, error));
    EXPECT_NE(error.find("missing.cgi"), std::string::npos) << error;

    // A stray tail read from a file, not memory.
    folder.Write("tail.cgi", std::string(64 * 3, '\x90') + "abc");
    ASSERT_TRUE(ReadCgiTake(folder.File("tail.cgi").c_str(), take, error));
    EXPECT_EQ(take.records.size(), 3u);
    EXPECT_EQ(take.tailBytes, 3u);

    std::vector<CgiRecord> records = SampleTake();
    int err = 0;
    EXPECT_EQ(WriteCgiTake(folder.File("no/folder/x.cgi").c_str(), records.data(), 1, ECgiForm::kText, err),
              ECgiWriteError::kOpen);
    EXPECT_EQ(err, ENOENT);
}

// Every name under the folder, relative to it, with '/' between parts.
std::set<std::string> Listing(const TempFolder& folder) {
    std::set<std::string> names;
    for (auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
        names.insert(e.path().lexically_relative(folder.Path()).generic_string());
    return names;
}

// What lies around the path before a save is left as it was, and what the
// path is (a link, a file of some mode) stays what it is.
TEST(CgiFiles, SaveRespectsWhatIsAlreadyThere) {
    struct Case {
        const char* name;
        std::function<void(const TempFolder&)> before;
        std::string takeAt;  // where the records must end up
        std::function<void(const TempFolder&)> after;
    };
    const std::vector<CgiRecord> records = SampleTake();
#if !defined(_WIN32)
    auto ModeKept = [](const char* name, mode_t mode) {
        return Case{name,
                    [mode](const TempFolder& f) {
                        f.Write("take.cgi", "old");
                        chmod(f.File("take.cgi").c_str(), mode);
                    },
                    "take.cgi",
                    [mode](const TempFolder& f) {
                        struct stat st {};
                        ASSERT_EQ(stat(f.File("take.cgi").c_str(), &st), 0);
                        EXPECT_EQ(st.st_mode & 07777, unsigned(mode));
                    }};
    };
#endif
    std::vector<Case> cases = {
        {"a file named like a temporary one", [](const TempFolder& f) { f.Write("take.cgi.part", "keep"); }, "take.cgi",
         [](const TempFolder& f) { EXPECT_EQ(Slurp(f.File("take.cgi.part")), "keep"); }},
#if !defined(_WIN32)
        {"a link to a take elsewhere",
         [](const TempFolder& f) {
             std::filesystem::create_directory(f.File("real"));
             f.Write("real/other.cgi", "old");
             std::filesystem::create_symlink("real/other.cgi", f.File("take.cgi"));
         },
         "real/other.cgi", [](const TempFolder& f) { EXPECT_TRUE(std::filesystem::is_symlink(f.File("take.cgi"))); }},
        {"a dangling link", [](const TempFolder& f) { std::filesystem::create_symlink("new.cgi", f.File("take.cgi")); },
         "new.cgi", [](const TempFolder& f) { EXPECT_TRUE(std::filesystem::is_symlink(f.File("take.cgi"))); }},
        ModeKept("a read-only take", 0444),
        ModeKept("a take only its owner reads", 0600),
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.before(folder);
        std::set<std::string> names = Listing(folder);
        names.insert(c.takeAt);
        int err = -1;
        ASSERT_EQ(WriteCgiTake(folder.File("take.cgi").c_str(), records.data(), records.size(), ECgiForm::kBinary, err),
                  ECgiWriteError::kNone);
        SCgiTake back;
        std::string error;
        ASSERT_TRUE(ReadCgiTake(folder.File(c.takeAt).c_str(), back, error)) << error;
        EXPECT_EQ(back.records, records);
        c.after(folder);
        EXPECT_EQ(Listing(folder), names);  // no temporary file left behind
    }
}
