// The byte format alone: what is written reads back, and damaged files are
// refused with where the damage is.
#include "fbx_binary.h"
#include "bomb_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using orhost::fbx::Node;
using orhost::fbx::Prop;

namespace {

bool SameProp(const Prop& a, const Prop& b) {
  return a.type == b.type && a.i == b.i && a.d == b.d && a.s == b.s && a.ab == b.ab && a.ai == b.ai && a.al == b.al &&
         a.af == b.af && a.ad == b.ad;
}

void ExpectSame(const Node& a, const Node& b) {
  SCOPED_TRACE(a.name);
  EXPECT_EQ(a.name, b.name);
  ASSERT_EQ(a.props.size(), b.props.size());
  for (std::size_t i = 0; i < a.props.size(); ++i) EXPECT_TRUE(SameProp(a.props[i], b.props[i])) << "property " << i;
  ASSERT_EQ(a.children.size(), b.children.size());
  for (std::size_t i = 0; i < a.children.size(); ++i) ExpectSame(a.children[i], b.children[i]);
}

std::vector<double> Ramp(std::size_t n) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = 0.5 * static_cast<double>(i);
  return v;
}

std::vector<Node> Sample() {
  std::vector<Node> top;
  Node& o = top.emplace_back("Objects");
  Node& m = o.Child("Model").Int64(1234567890123LL).String(std::string("Cam\0\1Model", 10)).String("Camera");
  m.Child("Scalars").Bool(true).Int16(-7).Int32(-70000).Int64(-5000000000LL).Float(1.5f).Double(-2.25);
  m.Child("Raw").Raw(std::string("\0\xff\x10", 3));
  m.Child("Small").Int32Array({1, -2, 3}).FloatArray({0.5f});                               // stored plainly
  m.Child("Large").DoubleArray(Ramp(1000)).Int64Array(std::vector<std::int64_t>(500, 42));  // compressed
  m.Child("Empty");  // no properties, no children
  m.Child("Nested").Child("Deeper").Child("Deepest").String("");
  top.emplace_back("Takes").Child("Current").String("Take 001");
  return top;
}

// Where the closing record before the footer starts.
std::size_t ContentEnd(const std::string& bytes) {
  std::size_t footer = bytes.rfind("\xfa\xbc\xab\x09");
  EXPECT_NE(footer, std::string::npos);
  return footer - 13;
}

std::string SampleBytes() {
  std::string bytes, error;
  EXPECT_TRUE(orhost::fbx::WriteBinary(Sample(), bytes, error)) << error;
  return bytes;
}

std::size_t FindBytes(const std::string& hay, const std::string& needle) {
  std::size_t at = hay.find(needle);
  EXPECT_NE(at, std::string::npos);
  return at;
}

void PutU32(std::string& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }
std::string U32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

TEST(FbxBinary, EveryPropertyKindReadsBackAsWritten) {
  std::string bytes = SampleBytes();
  EXPECT_EQ(bytes.compare(0, 20, "Kaydara FBX Binary  "), 0);
  std::vector<Node> back;
  std::string error;
  std::uint32_t version = 0;
  ASSERT_TRUE(orhost::fbx::ReadBinary(bytes, back, version, error)) << error;
  EXPECT_EQ(version, 7400u);
  std::vector<Node> sample = Sample();
  ASSERT_EQ(back.size(), sample.size());
  for (std::size_t i = 0; i < back.size(); ++i) ExpectSame(sample[i], back[i]);
  // The large arrays went through zlib: the file is smaller than their raw bytes.
  EXPECT_LT(bytes.size(), 1000 * 8u);
  // What was read writes the same bytes again, compressed arrays included.
  std::string again;
  ASSERT_TRUE(orhost::fbx::WriteBinary(back, again, error)) << error;
  EXPECT_EQ(again, bytes);
}

TEST(FbxBinary, DamagedFilesAreRefusedWithWhere) {
  const std::string good = SampleBytes();
  // The array of 1000 doubles: type 'd', then its count.
  const std::size_t array = FindBytes(good, "d" + U32(1000));
  // The "Scalars" record: a 13-byte head whose last byte is the name length.
  const std::size_t scalars = FindBytes(good, std::string("\x07Scalars", 8)) - 12;
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "not a binary scene file"},
      {"wrong magic", "Kaydara FBX Binarx  " + good.substr(20), "not a binary scene file"},
      {"truncated in the middle", good.substr(0, good.size() / 2), "node '"},
      {"truncated before the closing record", good.substr(0, ContentEnd(good)), "without its closing record"},
      {"node length past the end",
       [&] {
         std::string b = good;
         PutU32(b, scalars, static_cast<std::uint32_t>(good.size() + 100));
         return b;
       }(),
       "node 'Scalars' at 0x"},
      {"node ending inside its own name",
       [&] {
         std::string b = good;
         PutU32(b, scalars, static_cast<std::uint32_t>(scalars + 15));
         return b;
       }(),
       "node 'Scalars' at 0x"},
      {"absurd array length",
       [&] {
         std::string b = good;
         PutU32(b, array + 1, 0x80000000u);
         return b;
       }(),
       "array length 2147483648"},
      {"compressed array that does not inflate",
       [&] {
         std::string b = good;
         for (int k = 13; k < 40; ++k) b[array + k] ^= 0x5a;
         return b;
       }(),
       "does not inflate"},
      {"compressed array shorter than claimed",
       [&] {
         std::string b = good;
         PutU32(b, array + 1, 1001);
         return b;
       }(),
       "does not inflate"},
      {"unknown version",
       [&] {
         std::string b = good;
         PutU32(b, 23, 9100);
         return b;
       }(),
       "unsupported file version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Node> top(1);
    std::string error;
    EXPECT_FALSE(orhost::fbx::ReadBinary(c.bytes, top, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(top.size(), 1u);  // untouched on failure
  }
}

TEST(FbxBinary, EveryCutOfAFileIsRefused) {
  const std::string good = SampleBytes();
  // The footer after the closing record carries no content.
  for (std::size_t cut = 0; cut < ContentEnd(good); cut += 7) {
    std::vector<Node> top;
    std::string error;
    EXPECT_FALSE(orhost::fbx::ReadBinary(good.substr(0, cut), top, error)) << "cut at " << cut;
  }
}

TEST(FbxBinary, ArraysDeclaringMoreThanTheFileCanMeanAreRefusedBeforeTheyInflate) {
  struct Case {
    const char* what;
    int arrays;
    std::uint32_t doubles;
    bool reads;
  } cases[] = {
      // 40 MiB inflated from a few tens of kilobytes: under the floor every file has.
      {"ten arrays of 4 MiB", 10, 1u << 19, true},
      // Each array alone is allowed; together they pass 64 MiB and 64 times the file.
      {"forty arrays of 4 MiB", 40, 1u << 19, false},
      {"one array of 128 MiB", 1, 1u << 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::size_t> at;
    const std::string bytes = bomb::File(c.arrays, c.doubles, at);
    std::vector<Node> top(1);
    std::string error;
    const bool read = orhost::fbx::ReadBinary(bytes, top, error);
    if (c.reads) {
      EXPECT_TRUE(read) << error;
      EXPECT_EQ(top.size(), std::size_t(c.arrays));
      continue;
    }
    EXPECT_FALSE(read);
    // The first array past 64 MiB and 64 times the file, at its header after the type code.
    const std::uint64_t budget = (std::uint64_t(64) << 20) + 64 * std::uint64_t(bytes.size());
    const std::size_t refused = std::size_t(budget / (std::uint64_t(c.doubles) * 8));
    ASSERT_LT(refused, at.size());
    char where[64];
    std::snprintf(where, sizeof where, "node 'Bomb' at 0x%zx: ", at[refused] + 18);
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    EXPECT_NE(error.find("compression bomb"), std::string::npos) << error;
    EXPECT_EQ(top.size(), 1u);
  }
}

// A scene large enough that its arrays are inflated on several threads: it
// reads back whole, and of two damaged arrays the first in the file is the
// one reported, also when a record further on is broken.
// Deflate is kept only where it saves at least an eighth of the array: noise
// in every bit of the values is stored as it is, a ramp deflated; both read
// back as written.
TEST(FbxBinary, ArraysDeflateCannotShrinkByAnEighthAreStoredPlainly) {
  std::vector<double> noise(1000), ramp = Ramp(1000);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (double& x : noise) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::uint64_t bits = (state >> 12) | 0x3FF0000000000000ull;  // in [1, 2): all 52 mantissa bits random
    std::memcpy(&x, &bits, sizeof x);
  }
  std::vector<Node> top;
  Node& o = top.emplace_back("Objects");
  o.Child("Noise").DoubleArray(noise);
  o.Child("Ramp").DoubleArray(ramp);
  std::string bytes, error;
  ASSERT_TRUE(orhost::fbx::WriteBinary(top, bytes, error)) << error;
  // Each array: 'd', its count, its encoding (0 plain, 1 deflated), its byte length.
  const std::string noiseHead = "d" + U32(1000) + U32(0) + U32(8000);
  EXPECT_EQ(bytes.compare(FindBytes(bytes, "Noise") + 5, noiseHead.size(), noiseHead), 0);
  const std::string rampHead = "d" + U32(1000) + U32(1);
  EXPECT_EQ(bytes.compare(FindBytes(bytes, "Ramp") + 4, rampHead.size(), rampHead), 0);
  std::vector<Node> back;
  ASSERT_TRUE(orhost::fbx::ReadBinary(bytes, back, error)) << error;
  ASSERT_EQ(back.size(), 1u);
  ExpectSame(back[0], top[0]);
}

TEST(FbxBinary, LargeScenesReadBackAndReportTheirFirstDamagedArray) {
  constexpr int kCurves = 16;
  std::vector<Node> top;
  Node& o = top.emplace_back("Objects");
  for (int k = 0; k < kCurves; ++k) {
    std::vector<double> v = Ramp(40000);
    for (double& x : v) x = x * (k + 1) + k;  // each its own bytes, none a copy of another, deflated
    o.Child("Curve" + std::to_string(k)).DoubleArray(v);
  }
  std::string good, error;
  ASSERT_TRUE(orhost::fbx::WriteBinary(top, good, error)) << error;
  std::vector<Node> back;
  ASSERT_TRUE(orhost::fbx::ReadBinary(good, back, error)) << error;
  ASSERT_EQ(back.size(), top.size());
  ExpectSame(back[0], top[0]);

  auto damage = [](std::string& b, int curve) {
    std::size_t array = b.find("d" + U32(40000), FindBytes(b, "Curve" + std::to_string(curve) + "d"));
    for (int k = 20; k < 60; ++k) b[array + k] ^= 0x5a;
  };
  std::string twice = good;
  damage(twice, 11);
  damage(twice, 3);
  std::string broken = twice;
  PutU32(broken, FindBytes(broken, "Curve13") - 13, static_cast<std::uint32_t>(broken.size() + 100));
  for (const std::string* bytes : {&twice, &broken}) {
    std::vector<Node> none;
    EXPECT_FALSE(orhost::fbx::ReadBinary(*bytes, none, error));
    EXPECT_NE(error.find("node 'Curve3' at 0x"), std::string::npos) << error;
    EXPECT_NE(error.find("does not inflate"), std::string::npos) << error;
    EXPECT_TRUE(none.empty());
  }
}

// A floating value read as an integer: its whole part within int64, the
// nearest end beyond it, 0 for NaN and for kinds that hold no number.
TEST(FbxBinary, FloatingValuesReadAsIntegersStayWithinInt64) {
  struct Case {
    char type;
    double d;
    std::int64_t expected;
  } cases[] = {
      {'D', -2.75, -2},
      {'F', 1e6, 1000000},
      {'D', -5.5e303, std::numeric_limits<std::int64_t>::min()},
      {'D', 5.5e303, std::numeric_limits<std::int64_t>::max()},
      {'D', 9223372036854775808.0, std::numeric_limits<std::int64_t>::max()},
      {'D', -9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
      {'F', -1e34, std::numeric_limits<std::int64_t>::min()},
      {'D', std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
      {'D', std::nan(""), 0},
      {'S', 12.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Prop p;
    p.type = c.type;
    p.d = c.d;
    EXPECT_EQ(p.AsInt(), c.expected);
  }
}
