#include "verimast/cgi_take.h"
#include "verimast/file_names.h"

#include "cgi_scan.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <atomic>
#include <random>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace NVerimast {

namespace fs = std::filesystem;

namespace {

// Word offsets of the values a text line carries, in line order.
constexpr int kTextFloatWords[] = {kWireX,    kWireY,    kWireZ,     kWirePan, kWireTilt,
                                   kWireRoll, kWireZoom, kWireFocus, kWireIris};

// How far a line's reading may look. kLine: to the end given, the line's
// own. kText: to the end of all the text held, past line feeds, which then
// end white space; no other reading steps over one (digits, signs, points,
// exponents and the commas never do), so a line reads as it would within
// its own bounds, and where its reading stops shows where its line feed is.
enum class EBound { kLine, kText };

template <EBound kBound>
inline bool IsSpace(char c) {
    if (kBound == EBound::kText && c == '\n') return false;
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <EBound kBound>
inline const char* SkipSpace(const char* p, const char* end) {
    while (p < end && IsSpace<kBound>(*p)) ++p;
    return p;
}

// A sign the way scanf takes it: from_chars knows only '-'.
inline const char* SkipPlus(const char* p, const char* end) {
    return (p + 1 < end && *p == '+' && p[1] != '-' && p[1] != '+') ? p + 1 : p;
}

// "%d": white space, then a decimal integer.
template <EBound kBound>
bool ScanInt(const char*& p, const char* end, long long& value) {
    p = SkipPlus(SkipSpace<kBound>(p, end), end);
    auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc()) return false;
    p = next;
    return true;
}

// "%f": white space, then a float.
template <EBound kBound>
bool ScanFloat(const char*& p, const char* end, float& value) {
    p = SkipPlus(SkipSpace<kBound>(p, end), end);
    return ScanAnyFloat(p, end, value);
}

template <size_t N>
bool Expect(const char*& p, const char* end, const char (&literal)[N]) {
    constexpr size_t n = N - 1;
    if (size_t(end - p) < n || std::memcmp(p, literal, n) != 0) return false;
    p += n;
    return true;
}

// Returns the word stored.
uint32_t StoreFloat(uint8_t* record, int offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreWireWord(record + offset, bits);
    return bits;
}

float LoadFloat(const uint8_t* record, int offset) {
    uint32_t bits = LoadWireWord(record + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The rule of ParseCgiTextLine, from p as far as kBound allows, into a
// zeroed record. `after`: where reading stopped, past the track.
template <EBound kBound>
bool ParseTextLine(const char* p, const char* end, CgiRecord& record, const char*& after) {
    if (p >= end) return false;
    if (kBound == EBound::kText && *p == '\n') return false;  // an empty line: no type letter
    ++p;                                                      // the type letter: any character, not used
    long long frame = 0, unused = 0;
    if (!ScanInt<kBound>(p, end, frame) || frame < INT32_MIN || frame > UINT32_MAX || !Expect(p, end, ".00,"))
        return false;
    float values[9];
    for (float& v : values)
        if (!ScanFloat<kBound>(p, end, v) || !Expect(p, end, ",")) return false;
    float track = 0;
    if (!ScanInt<kBound>(p, end, unused) || !Expect(p, end, ",") ||
        !ScanFloat<kBound>(p, end, track))
        return false;
    after = p;

    // A correct checksum, so that a take read from text can be sent to a
    // receiver: the sum of the words set here, the others being zero. Summed
    // as they are stored; read back, each would wait on its own store.
    uint32_t checksum = uint32_t(frame);
    StoreWireWord(record.data() + kWireFrame, uint32_t(frame));
    for (int i = 0; i < 9; ++i) checksum += StoreFloat(record.data(), kTextFloatWords[i], values[i]);
    checksum += StoreFloat(record.data(), kWireTrack, track);
    StoreWireWord(record.data() + kWireChecksum, checksum);
    return true;
}

// Room for `count` records. An hour's take is tens of
// megabytes of records: where the system gives 2 MiB pages on request, their
// first touches cost a few dozen page faults rather than thousands.
void ReserveRecords(std::vector<CgiRecord>& records, size_t count) {
    records.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(records.data()) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(records.data() + records.capacity()) & ~(kPage - 1);
    if (end > begin && end - begin >= (uintptr_t(4) << 20))
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint: refused, nothing changes
#endif
}

enum class ELine { kRead, kStop, kUnfinished };

// The line at p of the text held up to `end`: its record appended and `next`
// set past its line feed (kRead); or, with the problem noted, kStop where
// reading stops; or kUnfinished when no line feed follows it and `more` text
// may. The line is read before its end is known, so that its bytes are
// passed over once.
ELine TakeTextLine(const char* p, const char* end, bool more, size_t line, SCgiTake& take, const char*& next) {
    CgiRecord& record = take.records.emplace_back();  // zeroed
    const char* after = p;
    const bool read = ParseTextLine<EBound::kText>(p, end, record, after);
    const char* from = read ? after : p;
    const char* feed =
        from < end && *from == '\n' ? from : static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
    if (!feed && more) {
        take.records.pop_back();
        return ELine::kUnfinished;
    }
    const char* lineEnd = feed ? feed : end;
    take.lastLineUnterminated = !feed;
    const char* why = nullptr;
    if (size_t(lineEnd - p) > kCgiMaxLine)
        why = "is longer than 1023 characters";
    else if (!read)
        why = "does not hold the 13 values of a take line";
    if (why) {
        take.records.pop_back();
        take.badLine = line;
        take.problem = "line " + std::to_string(line) + " " + why + "; the lines from there on were not read";
        return ELine::kStop;
    }
    next = feed ? feed + 1 : end;
    return ELine::kRead;
}

void ParseText(const char* p, const char* end, SCgiTake& take) {
    ReserveRecords(take.records, size_t(end - p) / 64);
    for (size_t line = 1; p < end; ++line) {
        if (TakeTextLine(p, end, false, line, take, p) != ELine::kRead) return;
    }
}

// The text form read chunk by chunk, the lines parsed while the bytes are in
// the cache, and the file never held whole. False, with nothing decided, at
// the first byte that makes the file binary: the caller reads it again whole.
bool StreamText(FILE* file, uintmax_t size, SCgiTake& take) {
    constexpr size_t kChunk = 64 * 1024;
    // Room for an unfinished line of the longest length read before it.
    constexpr size_t kCapacity = kChunk + kCgiMaxLine + 1;
    std::unique_ptr<char[]> buffer(new char[kCapacity]);
    char* const base = buffer.get();
    take.form = ECgiForm::kText;
    ReserveRecords(take.records, size_t(size / 64));
    size_t line = 1, carry = 0;
    bool stopped = false, awaitingFeed = false;  // awaiting: a too-long bad line, terminated or not
    uintmax_t readBytes = 0;                     // a file that grows as it is read stops at the budget
    for (size_t n; readBytes < kCgiMaxFileBytes && (n = std::fread(base + carry, 1, kChunk, file)) > 0;) {
        readBytes += n;
        if (DetectCgiForm(reinterpret_cast<const uint8_t*>(base + carry), n) == ECgiForm::kBinary) return false;
        if (stopped) {
            if (awaitingFeed && std::memchr(base, '\n', n)) awaitingFeed = take.lastLineUnterminated = false;
            continue;
        }
        const char* p = base;
        const char* const end = base + carry + n;
        ELine result = ELine::kRead;
        for (; p < end; ++line)
            if ((result = TakeTextLine(p, end, true, line, take, p)) != ELine::kRead) break;
        if (result == ELine::kStop) {
            stopped = true;
            carry = 0;
            continue;
        }
        carry = size_t(end - p);
        if (carry > kCgiMaxLine) {
            TakeTextLine(p, end, false, line, take, p);  // too long: stops
            stopped = awaitingFeed = true;
            carry = 0;
            continue;
        }
        std::memmove(base, p, carry);
    }
    const char* next = nullptr;
    if (!stopped && carry) TakeTextLine(base, base + carry, false, line, take, next);
    return true;
}

void SetTail(SCgiTake& take, size_t bytes) {
    take.tailBytes = bytes;
    if (bytes)
        take.problem = "the file ends with " + std::to_string(bytes) +
                       " bytes after the last whole 64-byte record; they were not read";
}

// Flushes, syncs and closes: any failure means the file does not hold it all.
bool Finish(FILE* file, int& systemError) {
    bool ok = std::fflush(file) == 0;
#if defined(_WIN32)
    ok = ok && _commit(_fileno(file)) == 0;
#else
    // Devices and pipes cannot sync; only a regular file's failure counts.
    if (ok && fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) ok = false;
#endif
    if (!ok) systemError = errno;
    if (std::fclose(file) != 0 && ok) {
        systemError = errno;
        ok = false;
    }
    return ok;
}

// The path a chain of symbolic links ends at (the path itself when it is no
// link); a dangling link ends at the file it names, which the save creates.
fs::path FollowLinks(const char* path, int& systemError) {
    fs::path p = PathOf(path);
    std::error_code ec;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        if (hops == 40) {
            systemError = ELOOP;
            return p;
        }
        fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            systemError = ec.value();
            return p;
        }
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

// A new file under a name no one else holds, in the folder of `target`, so
// the rename into place stays on one file system and nothing there is
// overwritten on the way. It gets the mode of the file it will replace, else
// the one the process would give a new file.
FILE* CreateBeside(const fs::path& target, bool replacing, std::string& name, int& systemError) {
    static std::atomic<unsigned> serial{0};
    std::random_device entropy;
#if !defined(_WIN32)
    struct stat old {};
    if (replacing && ::stat(target.c_str(), &old) != 0) replacing = false;
#else
    (void)replacing;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[kCgiTemporarySuffixLength + 1];  // "." 8 + 4 hex digits ".tmp"
        std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp", unsigned(entropy() & 0xffffffffu), serial++ & 0xffffu);
        name = Utf8Of(target) + suffix;
        int fd = CreateNewFile(name);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            systemError = errno;
            return nullptr;
        }
#if defined(_WIN32)
        FILE* file = _fdopen(fd, "wb");
#else
        if (replacing) fchmod(fd, old.st_mode & 07777);
        FILE* file = fdopen(fd, "wb");
#endif
        if (!file) {
            systemError = errno;
#if defined(_WIN32)
            _close(fd);
#else
            ::close(fd);
#endif
            RemoveFile(name);
        }
        return file;
    }
    systemError = EEXIST;
    return nullptr;
}

// "40.0 GiB (42949672960 bytes)".
std::string SizeText(uintmax_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f GiB (%llu bytes)", double(bytes) / double(uintmax_t(1) << 30),
                  (unsigned long long)bytes);
    return text;
}

// The take file at `path`, open for reading, when it is a regular file within
// the size a take can have; else null with `error` set. A pipe is opened
// without waiting for a writer, so that refusing it never blocks.
FILE* OpenRegularFile(const char* path, uintmax_t& size, std::string& error) {
    auto cannot = [&](const std::string& why, const char* what = "read") {
        error = std::string("cannot ") + what + " '" + path + "': " + why;
        return nullptr;
    };
#if defined(_WIN32)
    std::error_code ec;
    const fs::file_status status = fs::status(PathOf(path), ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return cannot("it is not a regular file");
    FILE* file = OpenFile(path, "rb");
    if (!file) return cannot(std::strerror(errno), "open");
    size = fs::file_size(PathOf(path), ec);
    if (ec) size = 0;
#else
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return cannot(std::strerror(errno), "open");
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return cannot("it is not a regular file");
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        const int code = errno;
        ::close(fd);
        return cannot(std::strerror(code), "open");
    }
    size = uintmax_t(st.st_size);
#endif
    if (size > kCgiMaxFileBytes) {
        std::fclose(file);
        return cannot("it holds " + SizeText(size) + ", more than a take can (at most " +
                      std::to_string(kCgiMaxFileBytes) + " bytes)");
    }
    return file;
}

}  // namespace

ECgiForm DetectCgiForm(const uint8_t* data, size_t size) {
    // Eight bytes a word, four words side by side so that the ORs do not
    // wait on each other, 256 bytes a block without an early exit.
    constexpr size_t kBlock = 256;
    size_t i = 0;
    for (; i + kBlock <= size; i += kBlock) {
        uint64_t any[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < kBlock; k += 32)
            for (int lane = 0; lane < 4; ++lane) {
                uint64_t word;
                std::memcpy(&word, data + i + k + 8 * lane, sizeof word);
                any[lane] |= word;
            }
        if ((any[0] | any[1] | any[2] | any[3]) & 0x8080808080808080ull) return ECgiForm::kBinary;
    }
    for (; i < size; ++i)
        if (data[i] >= 0x80) return ECgiForm::kBinary;
    return ECgiForm::kText;
}

bool ParseCgiTextLine(const char* p, const char* end, CgiRecord& record) {
    const char* after = p;
    CgiRecord read{};
    if (!ParseTextLine<EBound::kLine>(p, end, read, after)) return false;
    record = read;
    return true;
}

size_t FormatCgiTextLine(const uint8_t* r, char* out) {
    int n = std::snprintf(out, kCgiMaxLine + 1, "R%d.00,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,0,%.9g",
                          int32_t(LoadWireWord(r + kWireFrame)), LoadFloat(r, kWireX), LoadFloat(r, kWireY),
                          LoadFloat(r, kWireZ), LoadFloat(r, kWirePan), LoadFloat(r, kWireTilt),
                          LoadFloat(r, kWireRoll), LoadFloat(r, kWireZoom), LoadFloat(r, kWireFocus),
                          LoadFloat(r, kWireIris), LoadFloat(r, kWireTrack));
    return n < 0 ? 0 : std::min(size_t(n), kCgiMaxLine);
}

void ParseCgiTake(const uint8_t* data, size_t size, SCgiTake& take) {
    take = SCgiTake();
    take.form = DetectCgiForm(data, size);
    if (take.form == ECgiForm::kText) {
        const char* text = reinterpret_cast<const char*>(data);
        ParseText(text, text + size, take);
        return;
    }
    size_t whole = size / kWirePacketSize;
    take.records.resize(whole);
    if (whole) std::memcpy(take.records.data(), data, whole * kWirePacketSize);
    SetTail(take, size % kWirePacketSize);
}

bool ReadCgiTake(const char* path, SCgiTake& take, std::string& error) {
    take = SCgiTake();
    uintmax_t size = 0;
    FILE* file = OpenRegularFile(path, size, error);
    if (!file) return false;
    // A regular file can be read again from its start when it turns out binary.
    if (StreamText(file, size, take) && !std::ferror(file)) {
        std::fclose(file);
        return true;
    }
    if (std::ferror(file) || std::fseek(file, 0, SEEK_SET) != 0) {
        int readError = errno;
        std::fclose(file);
        take = SCgiTake();
        error = std::string("cannot read '") + path + "': " + std::strerror(readError);
        return false;
    }
    take = SCgiTake();
    // Whole records go straight into place, through a buffer small enough to
    // stay in the cache: the binary form costs one copy and no zero-filling.
    std::vector<CgiRecord> direct;
    ReserveRecords(direct, size_t(size / kWirePacketSize) + 2);
    std::vector<uint8_t> rest;  // the bytes after the last whole record
    CgiRecord chunk[1024];
    uintmax_t readBytes = 0;  // a file that grows as it is read stops at the budget
    for (size_t n; readBytes < kCgiMaxFileBytes && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        readBytes += n;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(chunk);
        if (!rest.empty()) {  // more after a short read: the rest is gathered as bytes
            rest.insert(rest.end(), bytes, bytes + n);
            continue;
        }
        direct.insert(direct.end(), chunk, chunk + n / kWirePacketSize);
        rest.assign(bytes + n - n % kWirePacketSize, bytes + n);
    }
    size_t directBytes = direct.size() * kWirePacketSize;
    bool failed = std::ferror(file) != 0;
    int readError = errno;
    std::fclose(file);
    if (failed) {
        error = std::string("cannot read '") + path + "': " + std::strerror(readError);
        return false;
    }

    const uint8_t* head = direct.empty() ? nullptr : direct[0].data();
    bool wholeRecords = directBytes % kWirePacketSize == 0 && rest.size() < size_t(kWirePacketSize);
    if (wholeRecords)
        take.form = DetectCgiForm(head, directBytes) == ECgiForm::kBinary ? ECgiForm::kBinary
                                                                          : DetectCgiForm(rest.data(), rest.size());
    if (wholeRecords && take.form == ECgiForm::kBinary) {
        direct.resize(directBytes / kWirePacketSize);
        take.form = ECgiForm::kBinary;
        take.records = std::move(direct);
        SetTail(take, rest.size());
        return true;
    }
    // Text: the tail joins the records' bytes in one more record's room, and
    // the lines are read in place.
    size_t textBytes = directBytes + rest.size();
    direct.resize(directBytes / kWirePacketSize + rest.size() / kWirePacketSize + 2);
    uint8_t* text = direct[0].data();
    if (!rest.empty()) std::memcpy(text + directBytes, rest.data(), rest.size());
    // Both parts already scanned are the whole file: no second pass over it.
    if (!wholeRecords) take.form = DetectCgiForm(text, textBytes);
    if (take.form == ECgiForm::kText) {
        const char* chars = reinterpret_cast<const char*>(text);
        ParseText(chars, chars + textBytes, take);
        return true;
    }
    ParseCgiTake(text, textBytes, take);
    return true;
}

ECgiWriteError WriteCgiTake(const char* path, const CgiRecord* records, size_t count, ECgiForm form, int& systemError) {
    const CgiSpan all{records, count};
    return WriteCgiTake(path, &all, 1, form, systemError);
}

ECgiWriteError WriteCgiTake(const char* path, const CgiSpan* spans, size_t spanCount, ECgiForm form, int& systemError) {
    systemError = 0;
    if (!path || !*path) {
        systemError = EINVAL;
        return ECgiWriteError::kOpen;
    }
    std::error_code ec;
    // A link stays a link: the take replaces what it points to.
    fs::path target = FollowLinks(path, systemError);
    if (systemError) return ECgiWriteError::kOpen;
    fs::file_status status = fs::status(target, ec);
    // Renaming onto a device or pipe would replace the node itself.
    bool inPlace = fs::exists(status) && !fs::is_regular_file(status);
    std::string written = inPlace ? Utf8Of(target) : std::string();

    FILE* file = nullptr;
    if (inPlace) {
        file = OpenFile(written, "wb+");
        if (!file) systemError = errno;
    } else {
        file = CreateBeside(target, fs::exists(status), written, systemError);
    }
    if (!file) return ECgiWriteError::kOpen;
    bool ok = true;
    char line[kCgiMaxLine + 2];
    for (size_t s = 0; s < spanCount && ok; ++s) {
        const CgiSpan& span = spans[s];
        if (form == ECgiForm::kBinary) {
            ok = std::fwrite(span.records, kWirePacketSize, span.count, file) == span.count;
            continue;
        }
        for (size_t i = 0; i < span.count && ok; ++i) {
            size_t n = FormatCgiTextLine(span.records[i].data(), line);
            line[n++] = '\n';
            ok = std::fwrite(line, 1, n, file) == n;
        }
    }
    if (!ok) systemError = errno;
    ok = Finish(file, systemError) && ok;
    if (ok && !inPlace) {
        fs::rename(PathOf(written), target, ec);
        if (ec) {
            systemError = ec.value();
            ok = false;
        }
    }
    if (!ok) {
        if (!inPlace) RemoveFile(written);
        return ECgiWriteError::kWrite;
    }
    return ECgiWriteError::kNone;
}

}  // namespace NVerimast
