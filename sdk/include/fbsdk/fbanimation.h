// Curves, animation nodes, evaluation info, the transport and takes.
#pragma once

#include <fbsdk/fbplug.h>

#include <memory>
#include <vector>

namespace ORSDK2015 {

class FBModel;

// Key interpolation by value.
enum FBInterpolation {
  kFBInterpolationConstant = 0,  // holds the key's value until the next key
  kFBInterpolationLinear = 1,
  kFBInterpolationCubic = 2,
};

// Tangents of cubic keys by value.
enum FBTangentMode {
  kFBTangentModeAuto = 0,  // slope from the neighbouring keys (flat at the ends)
  kFBTangentModeFlat = 1,  // zero slope
};

struct FBFCurveKey {
  FBTime time;
  double value;
  FBInterpolation interpolation;
  FBTangentMode tangentMode;
};

// A function curve: keys sorted by time, one per time.
class FBSDK_DLL FBFCurve {
 public:
  FBFCurve() = default;
  FBFCurve(const FBFCurve& pOther);
  FBFCurve& operator=(const FBFCurve& pOther);
  ~FBFCurve();

  // Inside an edit bracket keys are collected unsorted and put in order at
  // the outermost EditEnd (a later key at the same time wins).
  // pKeyCount is a size hint; -1 when unknown.
  void EditBegin(int pKeyCount = -1);
  void EditEnd(int pKeyCount = -1);
  bool IsEditing() const { return mEditDepth > 0; }

  // Adds or replaces the key at pTime; returns its index (-1 while editing).
  int KeyAdd(const FBTime& pTime, double pValue, FBInterpolation pInterpolation = kFBInterpolationCubic,
             FBTangentMode pTangentMode = kFBTangentModeAuto);
  bool KeyRemove(int pIndex);
  void KeyClear();
  int KeyGetCount() const { return static_cast<int>(mKeys.size()); }
  // Null for an index out of range.
  const FBFCurveKey* KeyGet(int pIndex) const;

  // Replaces the keys inside [pStart, pStop] by the source's keys there.
  // pUseExactGivenSpan false: the span shrinks to the source's first and
  // last key. pKeyStartEndOnNoKey: at a finite edge where the source has no
  // key, a key with this curve's old value there keeps the outside intact.
  bool KeyReplaceBy(const FBFCurve& pSource, const FBTime& pStart, const FBTime& pStop, bool pUseExactGivenSpan = true,
                    bool pKeyStartEndOnNoKey = true);

  // 0 without keys; the first or last value outside the keyed span.
  double Evaluate(const FBTime& pTime) const;

 private:
  void Sort();
  // Keeps the host's count of curves with keys, which lets an evaluation
  // skip its walk over every property when no curve has any.
  void Recount();
  // A key after the last, outside an edit bracket (live recording).
  void AppendLive(const FBFCurveKey& pKey);
  // Any change but a live key at the end: the next buffer no longer matches.
  void DropNext();
  std::vector<FBFCurveKey> mKeys;
  // While keys come live: the buffer mKeys moves to when full, filled a few
  // keys at a time as keys come, so no key waits on a copy of them all.
  std::vector<FBFCurveKey> mNext;
  int mEditDepth = 0;
  bool mCounted = false;
  bool mInOrder = true;  // inside an edit bracket: every key added came after the one before
};

class FBSDK_DLL FBEvaluateInfo {
 public:
  FBEvaluateInfo(const FBTime& pLocal, const FBTime& pSystem, bool pStop, std::uint64_t pId)
      : mLocal(pLocal), mSystem(pSystem), mStop(pStop), mId(pId) {}
  FBTime GetLocalTime() const { return mLocal; }
  FBTime GetSystemTime() const { return mSystem; }
  // True for an evaluation while the transport does not play.
  bool IsStop() const { return mStop; }
  std::uint64_t GetEvaluationId() const { return mId; }

 private:
  FBTime mLocal;
  FBTime mSystem;
  bool mStop;
  std::uint64_t mId;
};

// A channel of animation. A property's node holds its curves (a leaf per
// component under a vector node); a constraint's node targets a property
// and carries what the constraint writes during an evaluation.
class FBSDK_DLL FBAnimationNode {
 public:
  class FBSDK_DLL NodeList {
   public:
    // An exported class's copy would be instantiated (and fail) on Windows.
    NodeList() = default;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    int GetCount() const { return static_cast<int>(mNodes.size()); }
    FBAnimationNode* operator[](int pIndex) const;

   private:
    friend class FBAnimationNode;
    std::vector<std::unique_ptr<FBAnimationNode>> mNodes;
  };

  // Channels: pDataCount; a node of more than one channel gets one child per channel.
  FBAnimationNode(const char* pName, int pDataCount, bool pWithCurves);
  ~FBAnimationNode();
  FBAnimationNode(const FBAnimationNode&) = delete;
  FBAnimationNode& operator=(const FBAnimationNode&) = delete;

  const char* GetName() const { return mName.c_str(); }
  int GetDataDoubleArrayCount() const { return mDataCount; }
  int GetUserId() const { return mUserId; }
  void SetUserId(int pId) { mUserId = pId; }

  NodeList Nodes;
  // The curve of a one-channel node; null for a parent or a constraint node.
  FBFCurve* FCurve = nullptr;

  // Keys every channel at pTime (pData: one value per channel).
  bool KeyAdd(const FBTime& pTime, const double* pData, FBInterpolation pInterpolation = kFBInterpolationCubic,
              FBTangentMode pTangentMode = kFBTangentModeAuto);
  int KeyCount() const;

  // Writing during an evaluation; the host applies the value to the target.
  bool WriteData(const double* pData, FBEvaluateInfo* pInfo);
  // The value written in this evaluation, else the curves' value at its time.
  bool ReadData(double* pData, FBEvaluateInfo* pInfo) const;
  bool ReadData(double* pData, const FBTime& pTime) const;
  bool IsWritten(const FBEvaluateInfo* pInfo) const { return pInfo && mWrittenId == pInfo->GetEvaluationId(); }

  // A constraint node's target property and the node where keys of its
  // recorded values go (the target's own animation node); null if none.
  FBProperty* GetTarget() const;
  FBAnimationNode* GetAnimationToRecord() const;

  // Host side.
  void SetTarget(FBProperty* pTarget) { mTarget = pTarget; }
  bool GetLastWritten(double* pData) const;

 private:
  std::string mName;
  int mDataCount;
  int mUserId = 0;
  std::unique_ptr<FBFCurve> mCurve;
  std::vector<double> mWritten;
  bool mEverWritten = false;
  std::uint64_t mWrittenId = 0;
  HdlFBPlug mTarget;
};

// The transport. Every instance shows the one host transport.
class FBSDK_DLL FBPlayerControl {
 public:
  FBPlayerControl();
  static FBPlayerControl& TheOne();

  bool Play();
  bool Stop();
  bool Goto(const FBTime& pTime);
  // Record mode: while on and playing, written node values are keyed.
  bool Record(bool pOn = true);
  void SetTransportFps(FBTimeMode pMode);
  FBTimeMode GetTransportFps() const;

  FBPropertyBool IsPlaying;    // read only
  FBPropertyBool IsRecording;  // record mode, read only
  FBPropertyBool IsPlotting;   // read only
  FBPropertyTime LoopStart;
  FBPropertyTime LoopStop;
  FBPropertyBool LoopActive;
};

// A take. Plotting evaluates the scene over the loop span and keys the
// selected models' transforms at each step.
class FBSDK_DLL FBTake {
 public:
  explicit FBTake(const char* pName) : mName(pName ? pName : "") {}
  const char* GetName() const { return mName.c_str(); }
  bool PlotTakeOnSelected(const FBTime& pPlotPeriod);

 private:
  std::string mName;
};

}  // namespace ORSDK2015
