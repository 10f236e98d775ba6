#include "fbx_scene.h"

#include <cmath>
#include <limits>

using namespace ORSDK2015;

namespace orhost {
namespace fbx {

namespace {
// 46186158000 / 705600000 in lowest terms.
constexpr std::int64_t kFileNum = 7697693;
constexpr std::int64_t kFileDen = 117600;

// pValue * pNum / pDen rounded half away from zero, saturating, in 64 bits:
// the whole quotients of pDen scale exactly and only the remainder, below
// pDen * pNum (< 2^40), is divided; by constants, which compile to multiplies.
template <std::int64_t pNum, std::int64_t pDen>
std::int64_t Rescale(std::int64_t pValue) {
  static_assert(pNum > 0 && pDen > 0, "a positive ratio");
  const std::int64_t whole = pValue / pDen, rest = pValue % pDen;
  if (whole > INT64_MAX / pNum || whole < INT64_MIN / pNum) return pValue < 0 ? INT64_MIN : INT64_MAX;
  const std::int64_t scaled = whole * pNum;
  const std::int64_t part = rest * pNum;
  std::int64_t q = part / pDen, r = part % pDen;
  if (2 * (r < 0 ? -r : r) >= pDen) q += part < 0 ? -1 : 1;
  if ((q > 0 && scaled > INT64_MAX - q) || (q < 0 && scaled < INT64_MIN - q)) return pValue < 0 ? INT64_MIN : INT64_MAX;
  return scaled + q;
}

struct ModePair {
  FBTimeMode host;
  int file;
  double rate;
};
const ModePair kModes[] = {
    {kFBTimeMode120Frames, 1, 120.0},    {kFBTimeMode100Frames, 2, 100.0},     {kFBTimeMode60Frames, 3, 60.0},
    {kFBTimeMode50Frames, 4, 50.0},      {kFBTimeMode48Frames, 5, 48.0},       {kFBTimeMode30Frames, 6, 30.0},
    {kFBTimeMode2997Frames, 9, 29.97},   {kFBTimeMode25Frames, 10, 25.0},      {kFBTimeMode24Frames, 11, 24.0},
    {kFBTimeMode1000Frames, 12, 1000.0}, {kFBTimeMode23976Frames, 13, 23.976}, {kFBTimeMode96Frames, 15, 96.0},
    {kFBTimeMode72Frames, 16, 72.0},     {kFBTimeMode5994Frames, 17, 59.94},
};
}  // namespace

constexpr double kPi = 3.14159265358979323846;
constexpr double kMillimetresPerInch = 25.4;

double FocalLength(double pFieldOfView, double pFilmWidthInches) {
  double half = std::tan(pFieldOfView * kPi / 360.0);
  return half > 0.0 ? pFilmWidthInches * kMillimetresPerInch / 2.0 / half : 0.0;
}

double FieldOfViewOf(double pFocalLength, double pFilmWidthInches) {
  return 2.0 * std::atan(pFilmWidthInches * kMillimetresPerInch / 2.0 / pFocalLength) * 180.0 / kPi;
}

int WholeOr(double pValue, int pFallback) {
  // The range test is on doubles, where every int is exact.
  if (!(pValue > double(std::numeric_limits<int>::min()) - 1.0 && pValue < double(std::numeric_limits<int>::max()) + 1.0))
    return pFallback;
  return static_cast<int>(pValue);
}

std::int64_t ToFileTime(const FBTime& pTime) { return Rescale<kFileNum, kFileDen>(pTime.Get()); }
FBTime FromFileTime(std::int64_t pTime) { return FBTime(Rescale<kFileDen, kFileNum>(pTime)); }

std::int32_t KeyFlags(const FBFCurveKey& pKey) {
  switch (pKey.interpolation) {
    case kFBInterpolationConstant: return kKeyConstant;
    case kFBInterpolationLinear: return kKeyLinear;
    default: return kKeyCubic | (pKey.tangentMode == kFBTangentModeFlat ? kKeyTangentUser : kKeyTangentAuto);
  }
}

void KeyFromFlags(std::int32_t pFlags, FBFCurveKey& pKey) {
  pKey.tangentMode = kFBTangentModeAuto;
  if (pFlags & kKeyConstant) {
    pKey.interpolation = kFBInterpolationConstant;
  } else if (pFlags & kKeyLinear) {
    pKey.interpolation = kFBInterpolationLinear;
  } else {
    pKey.interpolation = kFBInterpolationCubic;
    if ((pFlags & kKeyTangentUser) && !(pFlags & kKeyTangentAuto)) pKey.tangentMode = kFBTangentModeFlat;
  }
}

int FileTimeMode(FBTimeMode pMode) {
  FBTimeMode m = FBTime::ResolveMode(pMode);
  for (const ModePair& p : kModes)
    if (p.host == m) return p.file;
  return -1;
}

FBTimeMode HostTimeMode(int pFileMode, double pRate) {
  for (const ModePair& p : kModes)
    if (p.file == pFileMode) return p.host;
  for (const ModePair& p : kModes)
    if (std::fabs(p.rate - pRate) < 0.01) return p.host;
  return kFBTimeModeDefault;
}

std::string ObjectName(const std::string& pName, const char* pClass) {
  std::string s = pName;
  s.push_back('\0');
  s.push_back('\x01');
  return s + pClass;
}

std::string NameOf(const std::string& pStored) {
  std::size_t cut = pStored.find(std::string("\0\x01", 2));
  if (cut != std::string::npos) return pStored.substr(0, cut);
  // Text files write "Class::Name".
  cut = pStored.find("::");
  return cut == std::string::npos ? pStored : pStored.substr(cut + 2);
}

Node& AddP(Node& pProperties70, const std::string& pName, const char* pType, const char* pLabel, const char* pFlags) {
  return pProperties70.Child("P").String(pName).String(pType).String(pLabel).String(pFlags);
}

PropertyTable::PropertyTable(const Node* pObject, const Node* pTemplate)
    : mObject(pObject ? pObject->Find("Properties70") : nullptr), mTemplate(pTemplate) {}

const Node* PropertyTable::Get(const std::string& pName) const {
  for (const Node* table : {mObject, mTemplate}) {
    if (!table) continue;
    for (const Node& p : table->children)
      if (p.name == "P" && p.props.size() >= 4 && p.props[0].IsString() && p.props[0].s == pName) return &p;
  }
  return nullptr;
}

double PropertyTable::Number(const std::string& pName, double pDefault) const {
  const Node* p = Get(pName);
  return p && p->props.size() >= 5 && p->props[4].IsNumber() ? p->props[4].AsDouble() : pDefault;
}

bool PropertyTable::Vector(const std::string& pName, double* pOut, int pCount) const {
  const Node* p = Get(pName);
  if (!p || static_cast<int>(p->props.size()) < 4 + pCount) return false;
  for (int i = 0; i < pCount; ++i) {
    if (!p->props[4 + i].IsNumber()) return false;
    pOut[i] = p->props[4 + i].AsDouble();
  }
  return true;
}

std::string PropertyTable::Text(const std::string& pName, const std::string& pDefault) const {
  const Node* p = Get(pName);
  return p && p->props.size() >= 5 && p->props[4].IsString() ? p->props[4].s : pDefault;
}

}  // namespace fbx
}  // namespace orhost
