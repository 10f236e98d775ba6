#include "fbx_binary.h"

#include "fbx_inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace orhost {
namespace fbx {

namespace {

const char kMagic[] = "Kaydara FBX Binary  ";  // 20 characters, then 0x00 0x1a 0x00
constexpr std::size_t kHeaderSize = 27;
const unsigned char kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                     0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
const unsigned char kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                        0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
// Arrays smaller than this stay uncompressed: zlib would not pay.
constexpr std::size_t kCompressFrom = 128;
// An array deflate shrinks by less than this part of it is stored as it is
// (the format allows either): the readers' inflating costs more than the
// bytes saved.
constexpr std::size_t kWorthDeflating = 8;
// Deflate never shrinks by more than about 1032:1; a claim beyond is a lie.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kMaxArrayBytes = std::uint64_t(1) << 30;
// What the tree of one file may take in memory: its arrays as they declare,
// and every element and property at what it costs here (a one-byte property
// of the file is some 180 bytes of tree). Scenes compress their arrays a few
// times over (key times and values barely) and their properties take a few
// tens of times their bytes, so 64 times the file and a floor for small files
// hold any real scene, while arrays that each inflate at the format's limit,
// as a compression bomb's do, or millions of tiny properties are refused
// before their memory is asked for.
constexpr std::uint64_t kMaxArrayBytesPerFileByte = 64;
constexpr std::uint64_t kArrayBytesFloor = std::uint64_t(64) << 20;
// The fastest level: higher ones buy a few percent of size for several times the time.
constexpr int kDeflateLevel = 1;
constexpr int kMaxDepth = 64;

// ---- Writing ------------------------------------------------------------------

void PutU8(std::string& o, std::uint8_t v) { o.push_back(static_cast<char>(v)); }
void PutBytes(std::string& o, const void* p, std::size_t n) { o.append(static_cast<const char*>(p), n); }
template <class T>
void PutLE(std::string& o, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // little-endian hosts only, as the format
  PutBytes(o, b, sizeof(T));
}
void PatchU32(std::string& o, std::size_t at, std::uint32_t v) { std::memcpy(&o[at], &v, 4); }

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

class Writer {
 public:
  explicit Writer(Deflater pDeflater) : mZlib(pDeflater == Deflater::kZlib) {}
  bool Ready() const { return mZlib || mDeflate != nullptr; }
  bool Node(std::string& o, const fbx::Node& n, std::string& err);

 private:
  template <class T>
  void Array(std::string& o, const std::vector<T>& v);
  void Prop(std::string& o, const fbx::Prop& p);

  // An array with the same bytes as a recent one (the curves of a take share
  // their key times) takes a copy of its compressed bytes: deflate gives the
  // same bytes for the same input, so the file is as it would be.
  struct Packed {
    const void* raw = nullptr;
    std::size_t rawBytes = 0;
    std::size_t at = 0;  // where its compressed bytes are in the output
    std::size_t packed = 0;
    bool stored = false;  // kept uncompressed: deflate did not pay
  };
  const Packed* Recent(const void* pRaw, std::size_t pBytes) const {
    for (const Packed& r : mRecent)
      if (r.rawBytes == pBytes && r.raw && std::memcmp(r.raw, pRaw, pBytes) == 0) return &r;
    return nullptr;
  }

  bool mZlib;
  std::unique_ptr<libdeflate_compressor, CompressorFree> mDeflate{mZlib ? nullptr
                                                                        : libdeflate_alloc_compressor(kDeflateLevel)};
  Packed mRecent[4];
  std::size_t mNextRecent = 0;
};

void PutStored(std::string& o, const void* pRaw, std::size_t pBytes) {
  PutLE<std::uint32_t>(o, 0);
  PutLE<std::uint32_t>(o, static_cast<std::uint32_t>(pBytes));
  PutBytes(o, pRaw, pBytes);
}

template <class T>
void Writer::Array(std::string& o, const std::vector<T>& v) {
  std::size_t raw = v.size() * sizeof(T);
  PutLE<std::uint32_t>(o, static_cast<std::uint32_t>(v.size()));
  if (raw < kCompressFrom) {
    PutStored(o, v.data(), raw);
    return;
  }
  if (const Packed* same = mZlib ? nullptr : Recent(v.data(), raw)) {
    if (same->stored) {
      PutStored(o, v.data(), raw);
      return;
    }
    PutLE<std::uint32_t>(o, 1);
    PutLE<std::uint32_t>(o, static_cast<std::uint32_t>(same->packed));
    std::size_t end = o.size();
    o.resize(end + same->packed);
    std::memcpy(&o[end], &o[same->at], same->packed);
    return;
  }
  // A zlib stream (header and Adler-32), as every reader of the format expects.
  std::size_t bound =
      mZlib ? compressBound(static_cast<uLong>(raw)) : libdeflate_zlib_compress_bound(mDeflate.get(), raw);
  std::size_t at = o.size();
  PutLE<std::uint32_t>(o, 1);
  PutLE<std::uint32_t>(o, 0);
  o.resize(o.size() + bound);
  std::size_t packed = bound;
  if (mZlib) {
    uLongf got = static_cast<uLongf>(bound);
    compress2(reinterpret_cast<Bytef*>(&o[at + 8]), &got, reinterpret_cast<const Bytef*>(v.data()),
              static_cast<uLong>(raw), Z_BEST_SPEED);
    packed = got;
  } else {
    packed = libdeflate_zlib_compress(mDeflate.get(), v.data(), raw, &o[at + 8], bound);
  }
  const bool stored = !mZlib && (packed == 0 || packed > raw - raw / kWorthDeflating);
  if (stored) {
    o.resize(at);
    PutStored(o, v.data(), raw);
  } else {
    o.resize(at + 8 + packed);
    PatchU32(o, at + 4, static_cast<std::uint32_t>(packed));
  }
  if (!mZlib) mRecent[mNextRecent++ % 4] = {v.data(), raw, at + 8, packed, stored};
}

void Writer::Prop(std::string& o, const fbx::Prop& p) {
  PutU8(o, static_cast<std::uint8_t>(p.type));
  switch (p.type) {
    case 'C': PutU8(o, p.i ? 1 : 0); break;
    case 'Y': PutLE<std::int16_t>(o, static_cast<std::int16_t>(p.i)); break;
    case 'I': PutLE<std::int32_t>(o, static_cast<std::int32_t>(p.i)); break;
    case 'L': PutLE<std::int64_t>(o, p.i); break;
    case 'F': PutLE<float>(o, static_cast<float>(p.d)); break;
    case 'D': PutLE<double>(o, p.d); break;
    case 'S':
    case 'R':
      PutLE<std::uint32_t>(o, static_cast<std::uint32_t>(p.s.size()));
      PutBytes(o, p.s.data(), p.s.size());
      break;
    case 'b': Array(o, p.ab); break;
    case 'i': Array(o, p.ai); break;
    case 'l': Array(o, p.al); break;
    case 'f': Array(o, p.af); break;
    case 'd': Array(o, p.ad); break;
    default: break;
  }
}

constexpr std::size_t kRecordHead = 13;  // end offset, property count, property bytes, name length

bool Writer::Node(std::string& o, const fbx::Node& n, std::string& err) {
  if (n.name.size() > 255) {
    err = "element name \"" + n.name.substr(0, 32) + "...\" longer than 255 bytes";
    return false;
  }
  std::size_t head = o.size();
  o.append(kRecordHead, '\0');
  PutBytes(o, n.name.data(), n.name.size());
  std::size_t propsAt = o.size();
  for (const fbx::Prop& p : n.props) Prop(o, p);
  std::size_t propBytes = o.size() - propsAt;
  for (const fbx::Node& c : n.children)
    if (!Node(o, c, err)) return false;
  if (!n.children.empty() || n.props.empty()) o.append(kRecordHead, '\0');
  if (o.size() > std::numeric_limits<std::uint32_t>::max()) {
    err = "the file would pass 4 GiB, beyond the format's 32-bit offsets";
    return false;
  }
  PatchU32(o, head, static_cast<std::uint32_t>(o.size()));
  PatchU32(o, head + 4, static_cast<std::uint32_t>(n.props.size()));
  PatchU32(o, head + 8, static_cast<std::uint32_t>(propBytes));
  o[head + 12] = static_cast<char>(n.name.size());
  return true;
}

// ---- Reading ------------------------------------------------------------------

class Reader {
 public:
  Reader(const char* pData, std::size_t pSize, bool wide)
      : mB(reinterpret_cast<const unsigned char*>(pData)),
        mSize(pSize),
        mWide(wide),
        mBudget(kArrayBytesFloor + kMaxArrayBytesPerFileByte * pSize) {}

  bool Ready() const { return mInflate != nullptr; }

  // Reads records up to a closing (null) record or pEnd; pClosed tells which.
  bool Nodes(std::size_t& at, std::size_t end, std::vector<Node>& out, int depth, const std::string& parent,
             bool& closed) {
    closed = false;
    while (at < end) {
      bool isNull = false;
      Node n;
      if (!OneNode(at, end, n, isNull, depth, parent)) return false;
      if (isNull) {
        closed = true;
        return true;
      }
      out.push_back(std::move(n));
    }
    return true;
  }

  // The arrays inflated: true when the walk and every array succeeded. After
  // a failed walk the error stays its own unless an array before it was
  // damaged, which a reader inflating as it went would have met first.
  bool Inflate(bool pWalked) {
    std::size_t start = 0;
    std::string where, what;
    if (pWalked ? mBatch.Run(start, where, what) : mBatch.Check(start, where, what)) return pWalked;
    Fail(start, where, what);
    return false;
  }

  std::string error;

 private:
  std::size_t HeadSize() const { return mWide ? 25 : 13; }

  bool Fail(std::size_t at, const std::string& where, const std::string& what) {
    char pos[32];
    std::snprintf(pos, sizeof pos, "0x%zx", at);
    error = (where.empty() ? std::string("file") : "node '" + where + "'") + " at " + pos + ": " + what;
    return false;
  }

  template <class T>
  T Get(std::size_t at) const {
    T v;
    std::memcpy(&v, mB + at, sizeof(T));
    return v;
  }
  std::uint64_t GetOffset(std::size_t at) const { return mWide ? Get<std::uint64_t>(at) : Get<std::uint32_t>(at); }

  bool OneNode(std::size_t& at, std::size_t end, Node& n, bool& isNull, int depth, const std::string& parent) {
    std::size_t start = at;
    if (end - at < HeadSize())
      return Fail(at, parent, "a node record is cut off (" + std::to_string(end - at) + " bytes left)");
    std::uint64_t endOffset = GetOffset(at);
    std::uint64_t count = GetOffset(at + (mWide ? 8 : 4));
    std::uint64_t propBytes = GetOffset(at + (mWide ? 16 : 8));
    std::size_t nameLen = mB[at + HeadSize() - 1];
    if (endOffset == 0 && count == 0 && propBytes == 0 && nameLen == 0) {
      at += HeadSize();
      isNull = true;
      return true;
    }
    at += HeadSize();
    if (nameLen > end - at) return Fail(start, parent, "the node name runs past the end");
    if (!Take(sizeof(Node) + nameLen))
      return Fail(start, parent, "the file's elements would take more than " + std::to_string(mBudget) +
                                     " bytes of memory, more than a file of " + std::to_string(mSize) +
                                     " bytes can mean");
    n.name.assign(reinterpret_cast<const char*>(mB + at), nameLen);
    at += nameLen;
    if (endOffset < at || endOffset > end)
      return Fail(start, n.name,
                  "end offset 0x" + Hex(endOffset) + " outside the enclosing record (ends 0x" + Hex(end) + ")");
    if (propBytes > endOffset - at)
      return Fail(start, n.name, "property list of " + std::to_string(propBytes) + " bytes past the node's end");
    // Each property takes at least two bytes.
    if (count > propBytes / 2)
      return Fail(start, n.name,
                  std::to_string(count) + " properties cannot fit " + std::to_string(propBytes) + " bytes");
    if (depth >= kMaxDepth) return Fail(start, n.name, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
    std::size_t propsEnd = at + propBytes;
    if (!Take(count * sizeof(Prop)))
      return Fail(start, n.name,
                  std::to_string(count) + " properties would take the file's elements past " +
                      std::to_string(mBudget) + " bytes of memory, more than a file of " + std::to_string(mSize) +
                      " bytes can mean");
    n.props.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
      Prop p;
      if (!OneProp(at, propsEnd, p, n.name)) return false;
      n.props.push_back(std::move(p));
    }
    if (at != propsEnd)
      return Fail(at, n.name,
                  "the property list ends " + std::to_string(propsEnd - at) + " bytes before its stated length");
    std::size_t nodeEnd = static_cast<std::size_t>(endOffset);
    if (at < nodeEnd) {
      bool closed;
      if (!Nodes(at, nodeEnd, n.children, depth + 1, n.name, closed)) return false;
      if (at != nodeEnd) return Fail(at, n.name, "bytes after the closing record of its children");
    }
    return true;
  }

  static std::string Hex(std::uint64_t v) {
    char b[32];
    std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
    return b;
  }

  template <class T>
  bool Array(std::size_t& at, std::size_t end, std::vector<T>& out, const std::string& where) {
    std::size_t start = at;
    if (end - at < 12) return Fail(at, where, "an array header is cut off");
    std::uint64_t count = Get<std::uint32_t>(at), encoding = Get<std::uint32_t>(at + 4),
                  stored = Get<std::uint32_t>(at + 8);
    at += 12;
    std::uint64_t raw = count * sizeof(T);
    if (stored > end - at)
      return Fail(
          start, where,
          "array of " + std::to_string(count) + " items stored in " + std::to_string(stored) + " bytes past the end");
    if (raw > kMaxArrayBytes)
      return Fail(start, where, "array length " + std::to_string(count) + " beyond the 1 GiB limit");
    if (!Take(raw))
      return Fail(start, where,
                  "array of " + std::to_string(count) + " items would take the file's arrays past " +
                      std::to_string(mBudget) + " bytes, more than a file of " + std::to_string(mSize) +
                      " bytes can hold (a compression bomb?)");
    if (encoding == 0) {
      if (stored != raw)
        return Fail(start, where,
                    "array of " + std::to_string(count) + " items in " + std::to_string(stored) + " bytes");
      out.resize(count);
      if (raw) std::memcpy(out.data(), mB + at, raw);
    } else if (encoding == 1) {
      if (raw > stored * kMaxInflateRatio + 64)
        return Fail(start, where,
                    "array length " + std::to_string(count) + " too long for its " + std::to_string(stored) +
                        " compressed bytes");
      out.resize(count);
      if (const void* same = raw ? Recent(mB + at, stored, raw) : nullptr) {
        mBatch.AddCopy(same, out.data(), raw);
      } else {
        // Inflated with the others once the file has been walked.
        mBatch.Add(mB + at, stored, out.data(), raw, start, count, where);
        if (raw) mRecent[mNextRecent++ % 4] = {mB + at, stored, out.data(), raw};
      }
    } else {
      return Fail(start, where, "unknown array encoding " + std::to_string(encoding));
    }
    at += stored;
    return true;
  }

  bool OneProp(std::size_t& at, std::size_t end, Prop& p, const std::string& where) {
    if (at >= end) return Fail(at, where, "a property is cut off");
    p.type = static_cast<char>(mB[at]);
    std::size_t start = at++;
    auto need = [&](std::size_t n) {
      return end - at >= n ? true : Fail(start, where, std::string("a '") + p.type + "' property is cut off");
    };
    switch (p.type) {
      case 'C':
        if (!need(1)) return false;
        p.i = mB[at] ? 1 : 0;
        at += 1;
        return true;
      case 'Y':
        if (!need(2)) return false;
        p.i = Get<std::int16_t>(at);
        at += 2;
        return true;
      case 'I':
        if (!need(4)) return false;
        p.i = Get<std::int32_t>(at);
        at += 4;
        return true;
      case 'L':
        if (!need(8)) return false;
        p.i = Get<std::int64_t>(at);
        at += 8;
        return true;
      case 'F':
        if (!need(4)) return false;
        p.d = Get<float>(at);
        at += 4;
        return true;
      case 'D':
        if (!need(8)) return false;
        p.d = Get<double>(at);
        at += 8;
        return true;
      case 'S':
      case 'R': {
        if (!need(4)) return false;
        std::uint64_t len = Get<std::uint32_t>(at);
        at += 4;
        if (len > end - at) return Fail(start, where, "string of " + std::to_string(len) + " bytes past the end");
        if (!Take(len))
          return Fail(start, where,
                      "a string of " + std::to_string(len) + " bytes would take the file's elements past " +
                          std::to_string(mBudget) + " bytes of memory");
        p.s.assign(reinterpret_cast<const char*>(mB + at), len);
        at += len;
        return true;
      }
      case 'b': return Array(at, end, p.ab, where);
      case 'i': return Array(at, end, p.ai, where);
      case 'l': return Array(at, end, p.al, where);
      case 'f': return Array(at, end, p.af, where);
      case 'd': return Array(at, end, p.ad, where);
      default: {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02x", static_cast<unsigned char>(p.type));
        return Fail(start, where, std::string("unknown property type ") + code);
      }
    }
  }

  // The last few arrays inflated. One stored in the same compressed bytes
  // (the curves of a take share their key times) is copied from the first,
  // whose memory stays where it is: the tree's vectors only ever move.
  struct Inflated {
    const unsigned char* stored = nullptr;
    std::size_t storedBytes = 0;
    const void* raw = nullptr;
    std::size_t rawBytes = 0;
  };
  static_assert(std::is_nothrow_move_constructible<Node>::value && std::is_nothrow_move_constructible<Prop>::value,
                "arrays read keep their memory while the tree grows");
  const void* Recent(const unsigned char* pStored, std::size_t pStoredBytes, std::size_t pRawBytes) const {
    for (const Inflated& r : mRecent)
      if (r.storedBytes == pStoredBytes && r.rawBytes == pRawBytes && r.stored &&
          std::memcmp(r.stored, pStored, pStoredBytes) == 0)
        return r.raw;
    return nullptr;
  }

  const unsigned char* mB;
  std::size_t mSize;
  bool mWide;
  Inflated mRecent[4];
  std::size_t mNextRecent = 0;
  // Counts pBytes more of the tree against the budget; false when they pass it.
  bool Take(std::uint64_t pBytes) {
    if (pBytes > mBudget - mMade) return false;
    mMade += pBytes;
    return true;
  }

  // Bytes of the tree so far (arrays, elements, properties, names and
  // strings), against what the file may make.
  std::uint64_t mBudget;
  std::uint64_t mMade = 0;
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> mInflate{libdeflate_alloc_decompressor()};
  InflateBatch mBatch;
};

}  // namespace

bool WriteBinary(const std::vector<Node>& pTop, std::string& pOut, std::string& pError, Deflater pDeflater) {
  std::string o;
  PutBytes(o, kMagic, 20);
  PutU8(o, 0);
  PutU8(o, 0x1a);
  PutU8(o, 0);
  PutLE<std::uint32_t>(o, kWriteVersion);
  Writer w(pDeflater);
  if (!w.Ready()) {
    pError = "out of memory for the compressor";
    return false;
  }
  for (const Node& n : pTop)
    if (!w.Node(o, n, pError)) return false;
  o.append(kRecordHead, '\0');
  PutBytes(o, kFooterId, sizeof kFooterId);
  std::size_t pad = 16 - (o.size() % 16);
  o.append(pad, '\0');
  PutLE<std::uint32_t>(o, kWriteVersion);
  o.append(120, '\0');
  PutBytes(o, kFooterMagic, sizeof kFooterMagic);
  pOut.swap(o);
  return true;
}

bool ReadBinary(const std::string& pBytes, std::vector<Node>& pTop, std::uint32_t& pVersion, std::string& pError) {
  return ReadBinary(pBytes.data(), pBytes.size(), pTop, pVersion, pError);
}

bool ReadBinary(const char* pData, std::size_t pSize, std::vector<Node>& pTop, std::uint32_t& pVersion,
                std::string& pError) {
  if (pSize < kHeaderSize || std::memcmp(pData, kMagic, 18) != 0) {
    pError = "not a binary scene file (no \"Kaydara FBX Binary\" header)";
    return false;
  }
  std::memcpy(&pVersion, pData + 23, 4);
  if (pVersion < 7000 || pVersion >= 8000) {
    pError = "unsupported file version " + std::to_string(pVersion) + " (7000 to 7999 are read)";
    return false;
  }
  Reader r(pData, pSize, pVersion >= 7500);
  if (!r.Ready()) {
    pError = "out of memory for the decompressor";
    return false;
  }
  std::vector<Node> top;
  std::size_t at = kHeaderSize;
  bool closed;
  if (!r.Inflate(r.Nodes(at, pSize, top, 0, "", closed))) {
    pError = r.error;
    return false;
  }
  if (!closed) {
    pError = "the file ends at " + std::to_string(pSize) + " bytes without its closing record (truncated?)";
    return false;
  }
  pTop.swap(top);
  return true;
}

bool ReadBinary(const std::string& pBytes, std::vector<Node>& pTop, std::string& pError) {
  std::uint32_t version = 0;
  return ReadBinary(pBytes, pTop, version, pError);
}

}  // namespace fbx
}  // namespace orhost
