// Arbitrary bytes as a CGI take. Properties, not outputs: whatever form the
// bytes are read as, the records re-formatted in either form read back to the
// same values, a formatted line is a fixed point of parse-and-format, and a
// binary take holds exactly the whole records of the input, and the take
// reader agrees line by line with the line parser.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "verimast/cgi_take.h"

using namespace NVerimast;

namespace {

constexpr int kTextWords[] = {kWireFrame, kWireX,    kWireY,     kWireZ,    kWirePan,  kWireTilt,
                              kWireRoll,  kWireZoom, kWireFocus, kWireIris, kWireTrack};

void Check(bool ok) {
    if (!ok) std::abort();
}

float FloatAt(const CgiRecord& r, int offset) {
    uint32_t bits = LoadWireWord(r.data() + offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The values a text line carries, equal bit for bit (any NaN equals any NaN:
// text keeps no payload).
bool SameTextValues(const CgiRecord& a, const CgiRecord& b) {
    for (int offset : kTextWords) {
        if (LoadWireWord(a.data() + offset) == LoadWireWord(b.data() + offset)) continue;
        if (offset != kWireFrame && std::isnan(FloatAt(a, offset)) && std::isnan(FloatAt(b, offset))) continue;
        return false;
    }
    return true;
}

SCgiTake Parse(const std::string& bytes) {
    SCgiTake take;
    ParseCgiTake(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), take);
    return take;
}

// Text form: every record a line, each line a fixed point, all of it read back.
void CheckTextForm(const std::vector<CgiRecord>& records) {
    std::string text;
    char line[kCgiMaxLine + 1];
    char again[kCgiMaxLine + 1];
    for (const CgiRecord& r : records) {
        size_t n = FormatCgiTextLine(r.data(), line);
        CgiRecord back;
        Check(ParseCgiTextLine(line, line + n, back));
        Check(SameTextValues(r, back));
        Check(FormatCgiTextLine(back.data(), again) == n && std::memcmp(line, again, n) == 0);
        text.append(line, n).push_back('\n');
    }
    SCgiTake take = Parse(text);
    Check(take.form == ECgiForm::kText && take.badLine == 0 && take.problem.empty());
    Check(take.records.size() == records.size());
    for (size_t i = 0; i < records.size(); ++i) Check(SameTextValues(take.records[i], records[i]));
}

// Binary form: the records back to back read back unchanged whenever the
// bytes still say binary (a byte of 0x80 or above).
void CheckBinaryForm(const std::vector<CgiRecord>& records) {
    std::string bytes;
    for (const CgiRecord& r : records) bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
    SCgiTake take = Parse(bytes);
    if (take.form != ECgiForm::kBinary) return;
    Check(take.records == records && take.tailBytes == 0 && take.problem.empty());
}

// The take reader reads a line's numbers by words where the bytes after the
// line can be loaded, the line parser only within the line: line by line
// they must agree on every record and on the line where reading stopped.
void CheckLineByLine(const uint8_t* data, size_t size, const SCgiTake& take) {
    const char* p = reinterpret_cast<const char*>(data);
    const char* const end = p + size;
    size_t line = 1, read = 0;
    for (; p < end; ++line, ++read) {
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = feed ? feed : end;
        CgiRecord record;
        if (size_t(lineEnd - p) > kCgiMaxLine || !ParseCgiTextLine(p, lineEnd, record)) break;
        Check(read < take.records.size() && take.records[read] == record);
        Check(LoadWireWord(record.data() + kWireChecksum) == ComputeChecksum(record.data()));
        p = feed ? feed + 1 : end;
    }
    Check(take.records.size() == read);
    Check(take.badLine == (p < end ? line : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SCgiTake take;
    ParseCgiTake(data, size, take);
    Check(take.form == DetectCgiForm(data, size));
    if (take.form == ECgiForm::kBinary) {
        Check(take.records.size() == size / kWirePacketSize && take.tailBytes == size % kWirePacketSize);
        if (!take.records.empty()) Check(std::memcmp(take.records.data(), data, take.records.size() * 64) == 0);
        Check(take.problem.empty() == (take.tailBytes == 0));
    } else {
        // Lines are read up to the first one that is not a take line, and only then.
        Check(take.problem.empty() == (take.badLine == 0));
        Check(take.records.size() <= size / 2 + 1);
        CheckLineByLine(data, size, take);
    }
    CheckTextForm(take.records);
    CheckBinaryForm(take.records);
    return 0;
}
