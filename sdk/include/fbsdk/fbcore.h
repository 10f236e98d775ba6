// Value types shared by the whole stand-in SDK: strings, string lists,
// vectors, matrices and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32) && defined(FBSDK_BUILDING)
#define FBSDK_DLL __declspec(dllexport)
#elif defined(_WIN32)
#define FBSDK_DLL __declspec(dllimport)
#else
#define FBSDK_DLL __attribute__((visibility("default")))
#endif

// Checks the arguments of a printf-like function. With MinGW the SDK formats
// by the runtime's C99 printf (libstdc++ asks for it), not by msvcrt's, so
// "%zu" and the like are right there and are checked as such.
#if defined(__MINGW32__)
#define FBSDK_PRINTF_LIKE(formatArg, firstArg) __attribute__((format(gnu_printf, formatArg, firstArg)))
#elif defined(__GNUC__)
#define FBSDK_PRINTF_LIKE(formatArg, firstArg) __attribute__((format(printf, formatArg, firstArg)))
#else
#define FBSDK_PRINTF_LIKE(formatArg, firstArg)
#endif

namespace ORSDK2015 {

// Operation passed to a plug-in's entry points.
enum kFBDllOperation { kFBDllLoad = 0, kFBDllUnload = 1 };

// Opaque handle of a host object as creation functions and property
// callbacks receive it; FBGetFBObject turns it back into the object.
using HIObject = void*;
using HISender = void*;
using HKEvent = void*;

class FBSDK_DLL FBString {
 public:
  FBString() = default;
  FBString(const char* text) : mText(text ? text : "") {}  // NOLINT: implicit like a C string
  FBString(std::string text) : mText(std::move(text)) {}   // NOLINT
  operator const char*() const { return mText.c_str(); }   // NOLINT
  const char* c_str() const { return mText.c_str(); }
  const std::string& str() const { return mText; }
  std::size_t GetLen() const { return mText.size(); }
  bool IsEmpty() const { return mText.empty(); }
  FBString& operator+=(const char* text) {
    mText += text ? text : "";
    return *this;
  }
  friend FBString operator+(const FBString& a, const char* b) {
    FBString r(a);
    r += b;
    return r;
  }
  friend bool operator==(const FBString& a, const char* b) { return a.mText == (b ? b : ""); }
  friend bool operator!=(const FBString& a, const char* b) { return !(a == b); }

 private:
  std::string mText;
};

// Ordered list of texts, each carrying a reference value (a number or a pointer).
class FBSDK_DLL FBStringList {
 public:
  int GetCount() const { return static_cast<int>(mItems.size()); }
  // Returns the new item's index.
  int Add(const char* text, std::intptr_t reference = 0);
  void Clear() { mItems.clear(); }
  bool Remove(int index);
  // Replaces the whole list by the items of one text cut at every separator.
  void SetString(const char* text, const char* separator = "~");
  std::string AsString(const char* separator = "~") const;
  // Null for an index out of range.
  const char* GetAt(int index) const;
  const char* operator[](int index) const { return GetAt(index); }
  bool SetAt(int index, const char* text);
  // 0 for an index out of range.
  std::intptr_t GetReferenceAt(int index) const;
  bool SetReferenceAt(int index, std::intptr_t reference);
  int Find(const char* text) const;
  int FindReference(std::intptr_t reference) const;

 private:
  struct Item {
    std::string text;
    std::intptr_t reference;
  };
  std::vector<Item> mItems;
};

template <int N>
struct FBVectorNd {
  double mValue[N] = {};
  double& operator[](int i) { return mValue[i]; }
  double operator[](int i) const { return mValue[i]; }
  operator double*() { return mValue; }              // NOLINT
  operator const double*() const { return mValue; }  // NOLINT
  friend bool operator==(const FBVectorNd& a, const FBVectorNd& b) {
    for (int i = 0; i < N; ++i)
      if (a.mValue[i] != b.mValue[i]) return false;
    return true;
  }
};

struct FBVector2d : FBVectorNd<2> {
  FBVector2d() = default;
  FBVector2d(double x, double y) {
    mValue[0] = x;
    mValue[1] = y;
  }
};
struct FBVector3d : FBVectorNd<3> {
  FBVector3d() = default;
  FBVector3d(double x, double y, double z) {
    mValue[0] = x;
    mValue[1] = y;
    mValue[2] = z;
  }
};
struct FBVector4d : FBVectorNd<4> {
  FBVector4d() = default;
  FBVector4d(double x, double y, double z, double w) {
    mValue[0] = x;
    mValue[1] = y;
    mValue[2] = z;
    mValue[3] = w;
  }
};
using FBColor = FBVector3d;

// 4x4 matrix acting on column vectors, stored column by column: element
// (row r, column c) is at index c * 4 + r, so the translation sits at 12, 13, 14.
struct FBSDK_DLL FBMatrix {
  double mValue[16];
  FBMatrix() { Identity(); }
  void Identity();
  double& operator[](int i) { return mValue[i]; }
  double operator[](int i) const { return mValue[i]; }
  double& operator()(int row, int col) { return mValue[col * 4 + row]; }
  double operator()(int row, int col) const { return mValue[col * 4 + row]; }
  operator double*() { return mValue; }              // NOLINT
  operator const double*() const { return mValue; }  // NOLINT
};

// Frame rates; the numbers are part of the interface.
enum FBTimeMode {
  kFBTimeModeDefault = 0,  // the transport's current mode
  kFBTimeMode1000Frames = 1,
  kFBTimeMode120Frames = 2,
  kFBTimeMode100Frames = 3,
  kFBTimeMode96Frames = 4,
  kFBTimeMode72Frames = 5,
  kFBTimeMode60Frames = 6,
  kFBTimeMode5994Frames = 7,
  kFBTimeMode50Frames = 8,
  kFBTimeMode48Frames = 9,
  kFBTimeMode30Frames = 10,
  kFBTimeMode2997Frames = 12,
  kFBTimeMode25Frames = 13,
  kFBTimeMode24Frames = 14,
  kFBTimeMode23976Frames = 15,
};

enum FBTimeStringFormat {
  kFBTimeStringTimecode = 0,  // "HH:MM:SS:FF", a trailing "*" when between frames
  kFBTimeStringFrame = 1,     // frame number, a trailing "*" when between frames
};

// A point in time counted in ticks. Every frame rate of FBTimeMode has a
// whole number of ticks per frame, so frame times are exact.
class FBSDK_DLL FBTime {
 public:
  static constexpr std::int64_t kTicksPerSecond = 705600000;

  constexpr FBTime() = default;
  constexpr explicit FBTime(std::int64_t ticks) : mTicks(ticks) {}
  FBTime(int hours, int minutes, int seconds, int frame, int field = 0, FBTimeMode mode = kFBTimeModeDefault);

  std::int64_t Get() const { return mTicks; }
  void Set(std::int64_t ticks) { mTicks = ticks; }
  double GetSecondDouble() const;
  void SetSecondDouble(double seconds);
  // Whole frames, rounded towards minus infinity.
  int GetFrame(FBTimeMode mode = kFBTimeModeDefault) const;
  void SetFrame(int frame, FBTimeMode mode = kFBTimeModeDefault);
  // A field is half a frame.
  void SetTime(int hours, int minutes, int seconds, int frame, int field = 0, FBTimeMode mode = kFBTimeModeDefault);
  void GetTime(int& hours, int& minutes, int& seconds, int& frame, FBTimeMode mode = kFBTimeModeDefault) const;
  FBString GetTimeString(FBTimeMode mode = kFBTimeModeDefault, int format = kFBTimeStringTimecode) const;
  bool IsInfinite() const { return mTicks == Infinity.mTicks || mTicks == MinusInfinity.mTicks; }

  // Frames per second of a mode; the default mode resolves to the transport's.
  static double FramesPerSecond(FBTimeMode mode);
  static std::int64_t TicksPerFrame(FBTimeMode mode);
  static FBTimeMode ResolveMode(FBTimeMode mode);

  static const FBTime Zero;
  static const FBTime Infinity;
  static const FBTime MinusInfinity;

  // Saturating: infinities stay infinite.
  friend FBSDK_DLL FBTime operator+(const FBTime& a, const FBTime& b);
  friend FBSDK_DLL FBTime operator-(const FBTime& a, const FBTime& b);
  FBTime& operator+=(const FBTime& o) { return *this = *this + o; }
  FBTime& operator-=(const FBTime& o) { return *this = *this - o; }
  friend bool operator==(const FBTime& a, const FBTime& b) { return a.mTicks == b.mTicks; }
  friend bool operator!=(const FBTime& a, const FBTime& b) { return a.mTicks != b.mTicks; }
  friend bool operator<(const FBTime& a, const FBTime& b) { return a.mTicks < b.mTicks; }
  friend bool operator<=(const FBTime& a, const FBTime& b) { return a.mTicks <= b.mTicks; }
  friend bool operator>(const FBTime& a, const FBTime& b) { return a.mTicks > b.mTicks; }
  friend bool operator>=(const FBTime& a, const FBTime& b) { return a.mTicks >= b.mTicks; }

 private:
  std::int64_t mTicks = 0;
};

}  // namespace ORSDK2015
