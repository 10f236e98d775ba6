#include "verimast/opentrackio.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace NVerimast {

namespace {

// The document as a small tree, built once and written out as JSON or as
// CBOR: CBOR wants each map's size before its members, which the tree knows.
class CDocument {
public:
    enum EKind : uint8_t { kMap, kArray, kNumber, kInteger, kText, kTrue };
    static constexpr int kMaxNodes = 96;

    int Map(int parent, const char* key) { return Add(parent, key, kMap); }
    int Array(int parent, const char* key) { return Add(parent, key, kArray); }
    void Number(int parent, const char* key, double v) {
        int n = Add(parent, key, kNumber);
        if (n >= 0) m_nodes[n].number = v == 0 ? 0.0 : v;  // no "-0" for a receiver to trip on
    }
    void Integer(int parent, const char* key, uint64_t v) {
        int n = Add(parent, key, kInteger);
        if (n >= 0) m_nodes[n].integer = v;
    }
    void Text(int parent, const char* key, const char* v) {
        int n = Add(parent, key, kText);
        if (n >= 0) m_nodes[n].text = v;
    }
    // A number where it is one, else left out and counted.
    void Finite(int parent, const char* key, double v, int& leftOut) {
        if (std::isfinite(v))
            Number(parent, key, v);
        else
            ++leftOut;
    }
    // Drops a map or array that ended up empty (its members all left out).
    void DropIfEmpty(int node) {
        if (node >= 0 && node == m_count - 1 && m_nodes[node].children == 0) {
            --m_count;
            if (m_nodes[node].parent >= 0) --m_nodes[m_nodes[node].parent].children;
        }
    }
    bool Full() const { return m_full; }

    // Writers return false once out of room.
    bool WriteJson(uint8_t* out, size_t capacity, size_t& size) const;
    bool WriteCbor(uint8_t* out, size_t capacity, size_t& size) const;

    // Bytes into a caller's buffer; once out of room it takes nothing more.
    class CSink;

private:
    struct SNode {
        const char* key;
        EKind kind;
        int parent;
        int children;
        double number;
        uint64_t integer;
        const char* text;
    };
public:
    class CSink {
    public:
        CSink(uint8_t* out, size_t capacity) : m_out(out), m_capacity(capacity) {}
        void Bytes(const void* p, size_t n) {
            if (m_size + n > m_capacity) {
                m_failed = true;
                return;
            }
            std::memcpy(m_out + m_size, p, n);
            m_size += n;
        }
        void Byte(uint8_t b) { Bytes(&b, 1); }
        void Text(const char* s) { Bytes(s, std::strlen(s)); }
        bool Ok() const { return !m_failed; }
        size_t Size() const { return m_size; }

    private:
        uint8_t* m_out;
        size_t m_capacity;
        size_t m_size = 0;
        bool m_failed = false;
    };

private:
    int Add(int parent, const char* key, EKind kind) {
        if (m_count == kMaxNodes) {
            m_full = true;
            return -1;
        }
        if (parent >= 0) ++m_nodes[parent].children;
        m_nodes[m_count] = SNode{key, kind, parent, 0, 0.0, 0, nullptr};
        return m_count++;
    }
    // Members of a node follow it, each before its own members: the next
    // member is the next node with the same parent.
    int FirstChild(int node) const { return node + 1 < m_count && m_nodes[node + 1].parent == node ? node + 1 : -1; }
    int NextSibling(int node) const {
        for (int i = node + 1; i < m_count; ++i)
            if (m_nodes[i].parent == m_nodes[node].parent) return i;
        return -1;
    }
    void Json(int node, CSink& out) const;
    void Cbor(int node, CSink& out) const;

    SNode m_nodes[kMaxNodes];
    int m_count = 0;
    bool m_full = false;
};

bool CDocument::WriteJson(uint8_t* out, size_t capacity, size_t& size) const {
    if (m_full || m_count == 0) return false;
    CSink sink(out, capacity);
    Json(0, sink);
    size = sink.Size();
    return sink.Ok();
}

bool CDocument::WriteCbor(uint8_t* out, size_t capacity, size_t& size) const {
    if (m_full || m_count == 0) return false;
    CSink sink(out, capacity);
    Cbor(0, sink);
    size = sink.Size();
    return sink.Ok();
}

void CDocument::Json(int node, CSink& out) const {
    const SNode& n = m_nodes[node];
    if (n.key && n.parent >= 0 && m_nodes[n.parent].kind == kMap) {
        out.Byte('"');
        out.Text(n.key);  // keys are the protocol's own names: nothing to escape
        out.Text("\":");
    }
    char number[40];
    switch (n.kind) {
        case kMap:
        case kArray: {
            out.Byte(n.kind == kMap ? '{' : '[');
            for (int c = FirstChild(node); c >= 0; c = NextSibling(c)) {
                if (c != FirstChild(node)) out.Byte(',');
                Json(c, out);
            }
            out.Byte(n.kind == kMap ? '}' : ']');
            break;
        }
        case kNumber:
            // 17 digits give the double back exactly; the C locale's point.
            std::snprintf(number, sizeof number, "%.17g", n.number);
            out.Text(number);
            break;
        case kInteger:
            std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(n.integer));
            out.Text(number);
            break;
        case kText: {
            out.Byte('"');
            for (const char* p = n.text; *p; ++p) {
                const unsigned char c = static_cast<unsigned char>(*p);
                if (c == '"' || c == '\\') {
                    out.Byte('\\');
                    out.Byte(c);
                } else if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out.Text(escape);
                } else {
                    out.Byte(c);
                }
            }
            out.Byte('"');
            break;
        }
        case kTrue: out.Text("true"); break;
    }
}

// A CBOR head: major type and argument in the shortest form.
void CborHead(uint8_t major, uint64_t value, CDocument::CSink& out);

void CDocument::Cbor(int node, CSink& out) const {
    const SNode& n = m_nodes[node];
    if (n.key && n.parent >= 0 && m_nodes[n.parent].kind == kMap) {
        CborHead(3, std::strlen(n.key), out);
        out.Text(n.key);
    }
    switch (n.kind) {
        case kMap:
        case kArray:
            CborHead(n.kind == kMap ? 5 : 4, uint64_t(n.children), out);
            for (int c = FirstChild(node); c >= 0; c = NextSibling(c)) Cbor(c, out);
            break;
        case kNumber: {
            uint64_t bits;
            std::memcpy(&bits, &n.number, sizeof bits);
            out.Byte(0xFB);  // a double, big-endian
            for (int shift = 56; shift >= 0; shift -= 8) out.Byte(uint8_t(bits >> shift));
            break;
        }
        case kInteger: CborHead(0, n.integer, out); break;
        case kText:
            CborHead(3, std::strlen(n.text), out);
            out.Text(n.text);
            break;
        case kTrue: out.Byte(0xF5); break;
    }
}

void CborHead(uint8_t major, uint64_t value, CDocument::CSink& out) {
    const uint8_t m = uint8_t(major << 5);
    if (value < 24) {
        out.Byte(uint8_t(m | value));
    } else if (value <= 0xFF) {
        out.Byte(m | 24);
        out.Byte(uint8_t(value));
    } else if (value <= 0xFFFF) {
        out.Byte(m | 25);
        out.Byte(uint8_t(value >> 8));
        out.Byte(uint8_t(value));
    } else if (value <= 0xFFFFFFFFu) {
        out.Byte(m | 26);
        for (int shift = 24; shift >= 0; shift -= 8) out.Byte(uint8_t(value >> shift));
    } else {
        out.Byte(m | 27);
        for (int shift = 56; shift >= 0; shift -= 8) out.Byte(uint8_t(value >> shift));
    }
}

void Rational(CDocument& d, int parent, const char* key, SRational r) {
    int m = d.Map(parent, key);
    d.Integer(m, "num", r.num);
    d.Integer(m, "denom", r.denom);
}

// The protocol's lens values must be above 0.
void Positive(CDocument& d, int parent, const char* key, double v, int& leftOut) {
    if (std::isfinite(v) && v > 0)
        d.Number(parent, key, v);
    else
        ++leftOut;
}

// A travel as an encoder: 0..1, clamped; a calibrated reading (NaN) has none.
void Encoder(CDocument& d, int parent, const char* key, double travel) {
    if (std::isnan(travel)) return;
    d.Number(parent, key, travel < 0 ? 0.0 : travel > 1 ? 1.0 : travel);
}

void Build(CDocument& d, const SStageSample& s, const SOpenTrackIOFrame& f, int& leftOut) {
    const int root = d.Map(-1, nullptr);
    int protocol = d.Map(root, "protocol");
    d.Text(protocol, "name", "OpenTrackIO");
    int version = d.Array(protocol, "version");
    for (uint64_t v : {1u, 0u, 1u}) d.Integer(version, nullptr, v);
    d.Text(root, "sourceId", f.sourceId);
    d.Integer(root, "sourceNumber", f.sourceNumber);
    d.Text(root, "sampleId", f.sampleId);

    int timing = d.Map(root, "timing");
    d.Text(timing, "mode", "external");
    d.Integer(timing, "sequenceNumber", f.sequenceNumber);
    if (f.sampleRate.Known()) Rational(d, timing, "sampleRate", f.sampleRate);
    if (s.hasTimeCode && f.timeCodeRate.Known()) {
        if (s.hours <= 23 && s.minutes <= 59 && s.seconds <= 59 && s.frames <= 119) {
            int tc = d.Map(timing, "timecode");
            d.Integer(tc, "hours", s.hours);
            d.Integer(tc, "minutes", s.minutes);
            d.Integer(tc, "seconds", s.seconds);
            d.Integer(tc, "frames", s.frames);
            Rational(d, tc, "frameRate", f.timeCodeRate);
        } else {
            ++leftOut;
        }
    }

    int transforms = d.Array(root, "transforms");
    int camera = d.Map(transforms, nullptr);
    d.Text(camera, "id", "Camera");
    int translation = d.Map(camera, "translation");
    d.Finite(translation, "x", s.x, leftOut);
    d.Finite(translation, "y", s.y, leftOut);
    d.Finite(translation, "z", s.z, leftOut);
    int rotation = d.Map(camera, "rotation");
    d.Finite(rotation, "pan", -s.pan, leftOut);
    d.Finite(rotation, "tilt", s.tilt, leftOut);
    d.Finite(rotation, "roll", s.roll, leftOut);

    int lens = d.Map(root, "lens");
    Positive(d, lens, "pinholeFocalLength", s.focalLengthMm, leftOut);
    Positive(d, lens, "focusDistance", s.focusDistanceM, leftOut);
    Positive(d, lens, "fStop", s.fStop, leftOut);
    int encoders = d.Map(lens, "encoders");
    Encoder(d, encoders, "zoom", s.zoomTravel);
    Encoder(d, encoders, "focus", std::isnan(s.focusTravel) ? s.focusTravel : 1.0 - s.focusTravel);
    Encoder(d, encoders, "iris", s.irisTravel);
    d.DropIfEmpty(encoders);
    d.DropIfEmpty(lens);

    if (f.withStatic) {
        int statics = d.Map(root, "static");
        int tracker = d.Map(statics, "tracker");
        d.Text(tracker, "make", "Verimast");
        if (f.trackerModel && *f.trackerModel) d.Text(tracker, "model", f.trackerModel);
        if (f.trackerSerial && *f.trackerSerial) d.Text(tracker, "serialNumber", f.trackerSerial);
        if (f.sensorWidthMm > 0 && f.sensorHeightMm > 0) {
            int cameraStatic = d.Map(statics, "camera");
            int size = d.Map(cameraStatic, "activeSensorPhysicalDimensions");
            d.Number(size, "width", f.sensorWidthMm);
            d.Number(size, "height", f.sensorHeightMm);
        }
    }
}

void Put(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

}  // namespace

SRational RateAsRational(double hz) {
    SRational r;
    if (!(hz > 0) || !std::isfinite(hz) || hz > 1e6) return r;
    for (uint32_t n : {24u, 30u, 48u, 60u, 120u}) {
        if (std::fabs(hz - n * 1000.0 / 1001.0) < 0.0015) return {n * 1000u, 1001u};
    }
    if (std::fabs(hz - std::round(hz)) < 1e-6) return {uint32_t(std::round(hz)), 1u};
    uint32_t num = uint32_t(std::round(hz * 1000.0)), denom = 1000;
    for (uint32_t f : {2u, 5u})
        while (num % f == 0 && denom % f == 0) num /= f, denom /= f;
    return num > 0 ? SRational{num, denom} : SRational{};
}

uint32_t OpenTrackIOMulticastGroup(uint32_t sourceNumber) {
    const uint8_t group[4] = {239, 135, 1, uint8_t(sourceNumber)};
    uint32_t address;
    std::memcpy(&address, group, sizeof address);  // network byte order is the bytes' order
    return address;
}

uint16_t OpenTrackIOChecksum(const uint8_t* datagram, size_t size) {
    uint8_t sum1 = 0, sum2 = 0;
    for (size_t i = 0; i < size; ++i) {
        if (i == 14 || i == 15) continue;  // the checksum's own bytes
        sum1 = uint8_t(sum1 + datagram[i]);
        sum2 = uint8_t(sum2 + sum1);
    }
    return uint16_t(sum2 << 8 | sum1);
}

size_t WriteOpenTrackIODocument(const SStageSample& sample, const SOpenTrackIOFrame& frame,
                                EOpenTrackIOEncoding encoding, uint8_t* out, size_t capacity, int* leftOut) {
    CDocument d;
    int left = 0;
    Build(d, sample, frame, left);
    if (leftOut) *leftOut = left;
    size_t size = 0;
    const bool ok = encoding == EOpenTrackIOEncoding::kCbor ? d.WriteCbor(out, capacity, size)
                                                             : d.WriteJson(out, capacity, size);
    return ok ? size : 0;
}

int SegmentOpenTrackIO(const uint8_t* payload, size_t size, EOpenTrackIOEncoding encoding, uint16_t sequence,
                       size_t maxSegment, DatagramSink sink, void* context) {
    if (maxSegment < 1 || maxSegment > kOpenTrackIOMaxSegment) return 0;
    uint8_t datagram[kOpenTrackIOHeaderSize + kOpenTrackIOMaxSegment];
    int sent = 0;
    size_t offset = 0;
    do {
        const size_t length = size - offset < maxSegment ? size - offset : maxSegment;
        const bool last = offset + length == size;
        std::memcpy(datagram, "OTrk", 4);
        datagram[4] = 0;
        datagram[5] = uint8_t(encoding);
        Put(datagram + 6, sequence, 2);
        Put(datagram + 8, uint32_t(offset), 4);
        Put(datagram + 12, uint32_t(length) | (last ? 0x8000u : 0u), 2);
        if (length) std::memcpy(datagram + kOpenTrackIOHeaderSize, payload + offset, length);
        const size_t total = kOpenTrackIOHeaderSize + length;
        Put(datagram + 14, OpenTrackIOChecksum(datagram, total), 2);
        if (!sink(context, datagram, total)) break;
        ++sent;
        offset += length;
    } while (offset < size);
    return sent;
}

COpenTrackIOStream::COpenTrackIOStream(uint32_t sourceNumber) : m_sourceNumber(sourceNumber) {
    // Two streams started together must differ: the device's entropy and the clock.
    std::random_device device;
    const uint64_t now = uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seed{uint64_t(device()), uint64_t(device()), now, uint64_t(reinterpret_cast<uintptr_t>(this))};
    m_random.seed(seed);
    NewUrn(m_sourceId);
    m_sampleId[0] = 0;
}

void COpenTrackIOStream::NewUrn(char out[kUrnUuidSize]) {
    uint8_t b[16];
    for (int i = 0; i < 16; i += 8) {
        const uint64_t r = m_random();
        for (int k = 0; k < 8; ++k) b[i + k] = uint8_t(r >> (8 * k));
    }
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    std::snprintf(out, kUrnUuidSize,
                  "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                  b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

COpenTrackIOStream::SResult COpenTrackIOStream::Send(const SStageSample& sample, SOpenTrackIOFrame frame,
                                                     EOpenTrackIOEncoding encoding, size_t maxSegment,
                                                     DatagramSink sink, void* context) {
    NewUrn(m_sampleId);
    frame.sourceId = m_sourceId;
    frame.sourceNumber = m_sourceNumber;
    frame.sampleId = m_sampleId;
    frame.sequenceNumber = m_sequence++;
    SResult r;
    r.payloadSize = WriteOpenTrackIODocument(sample, frame, encoding, m_document, sizeof m_document, &r.leftOut);
    r.written = r.payloadSize > 0;
    if (r.written)
        r.datagrams = SegmentOpenTrackIO(m_document, r.payloadSize, encoding, uint16_t(frame.sequenceNumber),
                                         maxSegment, sink, context);
    return r;
}

}  // namespace NVerimast
