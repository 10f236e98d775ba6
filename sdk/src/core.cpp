#include "state.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ORSDK2015 {

// ---- FBStringList -----------------------------------------------------------

int FBStringList::Add(const char* text, std::intptr_t reference) {
  mItems.push_back({text ? text : "", reference});
  return GetCount() - 1;
}

bool FBStringList::Remove(int index) {
  if (index < 0 || index >= GetCount()) return false;
  mItems.erase(mItems.begin() + index);
  return true;
}

void FBStringList::SetString(const char* text, const char* separator) {
  mItems.clear();
  std::string all = text ? text : "";
  std::string sep = separator && *separator ? separator : "~";
  if (all.empty()) return;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = all.find(sep, start);
    mItems.push_back({all.substr(start, at == std::string::npos ? std::string::npos : at - start), 0});
    if (at == std::string::npos) break;
    start = at + sep.size();
  }
}

std::string FBStringList::AsString(const char* separator) const {
  std::string out;
  for (std::size_t i = 0; i < mItems.size(); ++i) {
    if (i) out += separator ? separator : "~";
    out += mItems[i].text;
  }
  return out;
}

const char* FBStringList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? mItems[index].text.c_str() : nullptr;
}

bool FBStringList::SetAt(int index, const char* text) {
  if (index < 0 || index >= GetCount()) return false;
  mItems[index].text = text ? text : "";
  return true;
}

std::intptr_t FBStringList::GetReferenceAt(int index) const {
  return index >= 0 && index < GetCount() ? mItems[index].reference : 0;
}

bool FBStringList::SetReferenceAt(int index, std::intptr_t reference) {
  if (index < 0 || index >= GetCount()) return false;
  mItems[index].reference = reference;
  return true;
}

int FBStringList::Find(const char* text) const {
  for (int i = 0; i < GetCount(); ++i)
    if (mItems[i].text == (text ? text : "")) return i;
  return -1;
}

int FBStringList::FindReference(std::intptr_t reference) const {
  for (int i = 0; i < GetCount(); ++i)
    if (mItems[i].reference == reference) return i;
  return -1;
}

// ---- FBMatrix ---------------------------------------------------------------

void FBMatrix::Identity() {
  for (int i = 0; i < 16; ++i) mValue[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// ---- FBTime -----------------------------------------------------------------

const FBTime FBTime::Zero{0};
const FBTime FBTime::Infinity{INT64_MAX};
const FBTime FBTime::MinusInfinity{INT64_MIN};

namespace {
struct ModeRate {
  FBTimeMode mode;
  std::int64_t ticksPerFrame;
  double fps;
};
constexpr std::int64_t kT = FBTime::kTicksPerSecond;
// Every rate divides the tick rate exactly; the NTSC rates are n*1000/1001.
const ModeRate kRates[] = {
    {kFBTimeMode1000Frames, kT / 1000, 1000.0},
    {kFBTimeMode120Frames, kT / 120, 120.0},
    {kFBTimeMode100Frames, kT / 100, 100.0},
    {kFBTimeMode96Frames, kT / 96, 96.0},
    {kFBTimeMode72Frames, kT / 72, 72.0},
    {kFBTimeMode60Frames, kT / 60, 60.0},
    {kFBTimeMode5994Frames, kT * 1001 / 60000, 60000.0 / 1001.0},
    {kFBTimeMode50Frames, kT / 50, 50.0},
    {kFBTimeMode48Frames, kT / 48, 48.0},
    {kFBTimeMode30Frames, kT / 30, 30.0},
    {kFBTimeMode2997Frames, kT * 1001 / 30000, 30000.0 / 1001.0},
    {kFBTimeMode25Frames, kT / 25, 25.0},
    {kFBTimeMode24Frames, kT / 24, 24.0},
    {kFBTimeMode23976Frames, kT * 1001 / 24000, 24000.0 / 1001.0},
};
static_assert(kT % 1000 == 0 && kT % 96 == 0 && kT % 72 == 0 && (kT * 1001) % 60000 == 0 && (kT * 1001) % 24000 == 0,
              "tick rate must hold every frame rate exactly");

const ModeRate& RateOf(FBTimeMode mode) {
  FBTimeMode m = FBTime::ResolveMode(mode);
  for (const ModeRate& r : kRates)
    if (r.mode == m) return r;
  return kRates[9];  // 30 frames
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
  if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
  return a + b;
}
}  // namespace

FBTimeMode FBTime::ResolveMode(FBTimeMode mode) {
  if (mode == kFBTimeModeDefault) return detail::State().fps;
  for (const ModeRate& r : kRates)
    if (r.mode == mode) return mode;
  return detail::State().fps;
}

double FBTime::FramesPerSecond(FBTimeMode mode) { return RateOf(mode).fps; }
std::int64_t FBTime::TicksPerFrame(FBTimeMode mode) { return RateOf(mode).ticksPerFrame; }

FBTime::FBTime(int hours, int minutes, int seconds, int frame, int field, FBTimeMode mode) {
  SetTime(hours, minutes, seconds, frame, field, mode);
}

double FBTime::GetSecondDouble() const {
  if (mTicks == INT64_MAX) return HUGE_VAL;
  if (mTicks == INT64_MIN) return -HUGE_VAL;
  return static_cast<double>(mTicks) / static_cast<double>(kTicksPerSecond);
}

void FBTime::SetSecondDouble(double seconds) {
  double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
  if (std::isnan(ticks))
    mTicks = 0;
  else if (ticks >= 9.2e18)
    mTicks = INT64_MAX;
  else if (ticks <= -9.2e18)
    mTicks = INT64_MIN;
  else
    mTicks = static_cast<std::int64_t>(ticks);
}

int FBTime::GetFrame(FBTimeMode mode) const {
  std::int64_t f = FloorDiv(mTicks, TicksPerFrame(mode));
  if (f > INT_MAX) return INT_MAX;
  if (f < INT_MIN) return INT_MIN;
  return static_cast<int>(f);
}

void FBTime::SetFrame(int frame, FBTimeMode mode) { mTicks = static_cast<std::int64_t>(frame) * TicksPerFrame(mode); }

void FBTime::SetTime(int hours, int minutes, int seconds, int frame, int field, FBTimeMode mode) {
  std::int64_t perFrame = TicksPerFrame(mode);
  // Time code counts nominal frames per second (30 for 29.97).
  std::int64_t nominal = static_cast<std::int64_t>(std::llround(FramesPerSecond(mode)));
  std::int64_t frames = ((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * nominal + frame;
  mTicks = frames * perFrame + static_cast<std::int64_t>(field) * (perFrame / 2);
}

void FBTime::GetTime(int& hours, int& minutes, int& seconds, int& frame, FBTimeMode mode) const {
  std::int64_t nominal = static_cast<std::int64_t>(std::llround(FramesPerSecond(mode)));
  std::int64_t f = FloorDiv(mTicks, TicksPerFrame(mode));
  bool negative = f < 0;
  std::uint64_t a = negative ? static_cast<std::uint64_t>(-(f + 1)) + 1 : static_cast<std::uint64_t>(f);
  frame = static_cast<int>(a % nominal);
  a /= nominal;
  seconds = static_cast<int>(a % 60);
  a /= 60;
  minutes = static_cast<int>(a % 60);
  hours = static_cast<int>(a / 60);
  if (negative) hours = -hours;
}

FBString FBTime::GetTimeString(FBTimeMode mode, int format) const {
  if (mTicks == INT64_MAX) return "inf";
  if (mTicks == INT64_MIN) return "-inf";
  bool between = mTicks % TicksPerFrame(mode) != 0;
  char buf[64];
  if (format == kFBTimeStringFrame) {
    std::snprintf(buf, sizeof buf, "%d%s", GetFrame(mode), between ? "*" : "");
    return buf;
  }
  int h, m, s, f;
  GetTime(h, m, s, f, mode);
  bool negative = mTicks < 0;
  std::snprintf(buf, sizeof buf, "%s%02d:%02d:%02d:%02d%s", negative ? "-" : "", negative ? -h : h, m, s, f,
                between ? "*" : "");
  return buf;
}

FBTime operator+(const FBTime& a, const FBTime& b) {
  if (a.IsInfinite()) return a;
  if (b.IsInfinite()) return b;
  return FBTime(SaturatingAdd(a.mTicks, b.mTicks));
}

FBTime operator-(const FBTime& a, const FBTime& b) {
  if (a.IsInfinite()) return a;
  if (b == FBTime::Infinity) return FBTime::MinusInfinity;
  if (b == FBTime::MinusInfinity) return FBTime::Infinity;
  return FBTime(SaturatingAdd(a.mTicks, -b.mTicks));
}

// ---- Text conversions ---------------------------------------------------------

namespace detail {

namespace {
std::string Trim(const char* t) {
  std::string s = t ? t : "";
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool ParseDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && errno != ERANGE && std::isfinite(v);
}
}  // namespace

std::string ToText(bool v) { return v ? "true" : "false"; }
std::string ToText(int v) { return std::to_string(v); }
std::string ToText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}
std::string ToText(const FBString& v) { return v.str(); }
std::string ToText(const FBTime& v) {
  if (v.IsInfinite()) return v.GetTimeString().str();
  return ToText(v.GetSecondDouble()) + "s";
}
std::string ToText(const double* v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += ToText(v[i]);
  }
  return out;
}

bool FromText(const char* t, bool& v, std::string& e) {
  std::string s = Trim(t);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s == "true" || s == "1" || s == "on" || s == "yes") {
    v = true;
    return true;
  }
  if (s == "false" || s == "0" || s == "off" || s == "no") {
    v = false;
    return true;
  }
  e = "expected true or false, got \"" + Trim(t) + "\"";
  return false;
}

bool FromText(const char* t, int& v, std::string& e) {
  std::string s = Trim(t);
  errno = 0;
  char* end = nullptr;
  long long x = s.empty() ? 0 : std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || !end || *end != '\0' || errno == ERANGE || x < INT_MIN || x > INT_MAX) {
    e = "expected an integer, got \"" + s + "\"";
    return false;
  }
  v = static_cast<int>(x);
  return true;
}

bool FromText(const char* t, double& v, std::string& e) {
  std::string s = Trim(t);
  if (!ParseDouble(s, v)) {
    e = "expected a number, got \"" + s + "\"";
    return false;
  }
  return true;
}

bool FromText(const char* t, FBString& v, std::string& e) {
  (void)e;
  v = FBString(t ? t : "");
  return true;
}

// "12.5" or "12.5s" seconds, "40f" frames, "HH:MM:SS:FF" time code, in the transport's mode.
bool FromText(const char* t, FBTime& v, std::string& e) {
  std::string s = Trim(t);
  if (s == "inf") {
    v = FBTime::Infinity;
    return true;
  }
  if (s == "-inf") {
    v = FBTime::MinusInfinity;
    return true;
  }
  if (std::count(s.begin(), s.end(), ':') == 3) {
    int p[4];
    long nominal = std::lround(FBTime::FramesPerSecond(kFBTimeModeDefault));
    if (std::sscanf(s.c_str(), "%d:%d:%d:%d", &p[0], &p[1], &p[2], &p[3]) == 4 && p[1] >= 0 && p[1] < 60 && p[2] >= 0 &&
        p[2] < 60 && p[3] >= 0 && p[3] < nominal && p[0] >= 0 && p[0] < 100000) {
      v.SetTime(p[0], p[1], p[2], p[3]);
      return true;
    }
  } else if (!s.empty() && s.back() == 'f') {
    int frame;
    std::string err;
    if (FromText(s.substr(0, s.size() - 1).c_str(), frame, err)) {
      v.SetFrame(frame);
      return true;
    }
  } else {
    std::string num = (!s.empty() && s.back() == 's') ? s.substr(0, s.size() - 1) : s;
    double sec;
    if (ParseDouble(num, sec) && std::fabs(sec) < 1.0e9) {
      v.SetSecondDouble(sec);
      return true;
    }
  }
  e = "expected a time (seconds, \"<n>f\" frames or HH:MM:SS:FF), got \"" + s + "\"";
  return false;
}

bool FromText(const char* t, double* v, int n, std::string& e) {
  std::string s = t ? t : "";
  for (char& c : s)
    if (c == ',' || c == '(' || c == ')') c = ' ';
  std::vector<double> got;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::size_t j = s.find_first_of(" \t", i);
    std::string tok = s.substr(i, j == std::string::npos ? std::string::npos : j - i);
    double d;
    if (!ParseDouble(tok, d)) {
      e = "expected a number, got \"" + tok + "\"";
      return false;
    }
    got.push_back(d);
    i = j == std::string::npos ? s.size() : j;
  }
  if (static_cast<int>(got.size()) != n) {
    e = "expected " + std::to_string(n) + " numbers, got " + std::to_string(got.size());
    return false;
  }
  for (int k = 0; k < n; ++k) v[k] = got[k];
  return true;
}

void Channels<int>::Set(int& v, const double* d) {
  double r = std::round(d[0]);
  v = r >= INT_MAX ? INT_MAX : r <= INT_MIN ? INT_MIN : static_cast<int>(r);
}

}  // namespace detail
}  // namespace ORSDK2015
