// CGI take files: a recorded crane take, one 64-byte wire packet per sample.
// Linked through the static data link library; not exported from the shared
// library.
//
// Binary form: the records back to back, no header, sync bytes 0; the file is
// 64 x N bytes. Text form: one line per sample, at most 1023 characters,
//   <type letter><frame>.00,x,y,z,pan,tilt,roll,zoom,focus,iris,<integer>,track
// (white space before a number is allowed). A file with any byte of 0x80 or
// above is binary, anything else text.
//
// Reading is strict about what it reports and lenient about what it accepts:
// it returns every record it could read and says what it could not (a short
// binary tail, the first malformed text line by number).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "verimast/wire_format.h"

namespace NVerimast {

using CgiRecord = std::array<uint8_t, kWirePacketSize>;

enum class ECgiForm { kBinary, kText };

constexpr size_t kCgiMaxLine = 1023;  // characters of a text line, line feed excluded
// The largest take file read: 16 777 216 binary records, 46 hours at 100
// packets a second. A larger file (a sparse one, say) is refused unread.
constexpr uint64_t kCgiMaxFileBytes = uint64_t(1) << 30;

struct SCgiTake {
    ECgiForm form = ECgiForm::kText;
    std::vector<CgiRecord> records;
    size_t tailBytes = 0;               // binary: bytes after the last whole record, not read
    size_t badLine = 0;                 // text: the line (from 1) where reading stopped; 0 none
    bool lastLineUnterminated = false;  // text: the last line has no line feed (it is read)
    std::string problem;                // one line on what was not read; empty when nothing was left
};

// Text when every byte is below 0x80.
ECgiForm DetectCgiForm(const uint8_t* data, size_t size);

// Reads a take in either form. False only when the file cannot be read at all
// (`error` says why); what could not be read of a readable file is in
// take.problem, with every record before it in take.records. Only a regular
// file of at most kCgiMaxFileBytes is read: a device or a pipe need not end,
// and a take's records are held whole.
bool ReadCgiTake(const char* path, SCgiTake& take, std::string& error);

// The same from bytes in memory.
void ParseCgiTake(const uint8_t* data, size_t size, SCgiTake& take);

// One text line (without its line feed) into a record: frame word, x to iris
// and track as the line gives them, a correct checksum, every other word 0.
// False when the line does not give all 13 values.
bool ParseCgiTextLine(const char* begin, const char* end, CgiRecord& record);

// One record as a text line with the type letter 'R' and no line feed; floats
// with enough digits to read back exactly. The frame word is written as a
// signed integer, so a time-code word (bit 31) reads back unchanged. Returns
// the line's length; `out` must hold kCgiMaxLine + 1 characters.
size_t FormatCgiTextLine(const uint8_t* record, char* out);

enum class ECgiWriteError { kNone, kOpen, kWrite };

// What WriteCgiTake adds to a path for the temporary file it writes first
// (".XXXXXXXXXXXX.tmp"): a path within this much of the system's limit
// cannot be written.
constexpr size_t kCgiTemporarySuffixLength = 17;

// Writes a take in the chosen form. A regular file is written under a fresh
// temporary name in its folder and renamed into place when complete, so a
// failed write never leaves a partial take, nor harms an earlier file, under
// `path`; the new file keeps the mode of the one it replaces. A symbolic link
// stays a link: the take replaces its target. An existing device or pipe is
// written in place. `systemError` gets errno.
ECgiWriteError WriteCgiTake(const char* path, const CgiRecord* records, size_t count, ECgiForm form, int& systemError);

// The same for a take held in several runs of records, written in order.
struct CgiSpan {
    const CgiRecord* records;
    size_t count;
};
ECgiWriteError WriteCgiTake(const char* path, const CgiSpan* spans, size_t spanCount, ECgiForm form, int& systemError);

}  // namespace NVerimast
