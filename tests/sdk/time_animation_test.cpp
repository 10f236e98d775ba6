#include "host_fixture.h"

#include <fbsdk/fbsdk.h>

using namespace ORSDK2015;

using TimeTest = HostFixture;

TEST_F(TimeTest, FramesAndTimeCodesInEveryRateTheHostNames) {
  struct Case {
    FBTimeMode mode;
    double fps;
    int frame;             // frame to convert
    const char* timeCode;  // its time string
  } cases[] = {
      {kFBTimeMode25Frames, 25, 1512, "00:01:00:12"},   {kFBTimeMode23976Frames, 24000.0 / 1001, 49, "00:00:02:01"},
      {kFBTimeMode24Frames, 24, 24, "00:00:01:00"},     {kFBTimeMode2997Frames, 30000.0 / 1001, 31, "00:00:01:01"},
      {kFBTimeMode30Frames, 30, 108000, "01:00:00:00"}, {kFBTimeMode50Frames, 50, -1, "-00:00:00:01"},
      {kFBTimeMode60Frames, 60, 0, "00:00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeCode);
    EXPECT_DOUBLE_EQ(FBTime::FramesPerSecond(c.mode), c.fps);
    FBTime t;
    t.SetFrame(c.frame, c.mode);
    EXPECT_EQ(t.GetFrame(c.mode), c.frame);
    EXPECT_NEAR(t.GetSecondDouble(), c.frame / c.fps, 1e-9);
    EXPECT_STREQ(t.GetTimeString(c.mode, kFBTimeStringTimecode).c_str(), c.timeCode);
  }
  // Between frames the string says so; whole frames round down.
  FBTime half;
  half.SetSecondDouble(0.5 / 25);
  EXPECT_STREQ(half.GetTimeString(kFBTimeMode25Frames).c_str(), "00:00:00:00*");
  EXPECT_EQ(FBTime(-1).GetFrame(kFBTimeMode25Frames), -1);
  EXPECT_EQ(FBTime(10, 20, 30, 12, 0, kFBTimeMode25Frames).GetTimeString(kFBTimeMode25Frames), "10:20:30:12");
  // The default mode is the transport's.
  FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode24Frames);
  EXPECT_EQ(FBTime(0, 0, 1, 0).GetFrame(), 24);
}

TEST_F(TimeTest, InfinitiesSaturate) {
  EXPECT_EQ(FBTime::Infinity + FBTime(5), FBTime::Infinity);
  EXPECT_EQ(FBTime::MinusInfinity - FBTime(5), FBTime::MinusInfinity);
  EXPECT_EQ(FBTime(5) - FBTime::Infinity, FBTime::MinusInfinity);
  EXPECT_EQ(FBTime(INT64_MAX - 1) + FBTime(10), FBTime::Infinity);
  EXPECT_LT(FBTime::MinusInfinity, FBTime::Zero);
  EXPECT_LT(FBTime::Zero, FBTime::Infinity);
}

namespace {
FBTime Sec(double s) {
  FBTime t;
  t.SetSecondDouble(s);
  return t;
}
}  // namespace

TEST_F(TimeTest, CurvesEvaluateByInterpolation) {
  struct Case {
    FBInterpolation interpolation;
    double at;
    double expected;
  } cases[] = {
      {kFBInterpolationConstant, 0.5, 0.0}, {kFBInterpolationLinear, 0.5, 5.0}, {kFBInterpolationLinear, 1.5, 10.0},
      {kFBInterpolationCubic, 0.5, 5.0},    {kFBInterpolationCubic, -1.0, 0.0}, {kFBInterpolationCubic, 9.0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    FBFCurve curve;
    curve.KeyAdd(Sec(0), 0.0, c.interpolation);
    curve.KeyAdd(Sec(1), 10.0, c.interpolation);
    EXPECT_NEAR(curve.Evaluate(Sec(c.at)), c.expected, 1e-9);
  }
  // Auto tangents follow the neighbours: a rising middle key is passed with a slope.
  FBFCurve rising;
  rising.KeyAdd(Sec(0), 0.0);
  rising.KeyAdd(Sec(1), 10.0);
  rising.KeyAdd(Sec(2), 20.0);
  EXPECT_NEAR(rising.Evaluate(Sec(1.5)), 15.0 + 1.25, 1e-9);
  EXPECT_DOUBLE_EQ(FBFCurve().Evaluate(Sec(1)), 0.0);
}

TEST_F(TimeTest, KeysAtOneTimeReplaceAndEditBracketsSortAtTheEnd) {
  FBFCurve curve;
  EXPECT_EQ(curve.KeyAdd(Sec(1), 1.0), 0);
  EXPECT_EQ(curve.KeyAdd(Sec(1), 2.0), 0);
  EXPECT_EQ(curve.KeyGetCount(), 1);
  EXPECT_EQ(curve.KeyAdd(FBTime::Infinity, 1.0), -1);
  curve.EditBegin(-1);
  curve.KeyAdd(Sec(3), 3.0);
  curve.KeyAdd(Sec(0), 0.0);
  curve.KeyAdd(Sec(3), 4.0);  // later wins
  curve.EditEnd(-1);
  ASSERT_EQ(curve.KeyGetCount(), 3);
  EXPECT_EQ(curve.KeyGet(0)->time, Sec(0));
  EXPECT_DOUBLE_EQ(curve.KeyGet(2)->value, 4.0);
  EXPECT_EQ(curve.KeyGet(3), nullptr);
}

TEST_F(TimeTest, KeyReplaceByReplacesInsideTheSpan) {
  struct Case {
    const char* name;
    FBTime start, stop;
    bool exact, edges;
    std::vector<double> times;  // key times afterwards
    std::vector<double> values;
  } cases[] = {
      {"whole line", FBTime::MinusInfinity, FBTime::Infinity, true, true, {1.5, 2.5}, {100, 200}},
      {"inner span", Sec(1), Sec(3), true, false, {0, 1.5, 2.5, 4}, {0, 100, 200, 40}},
      {"inner span keyed at edges", Sec(1), Sec(3), true, true, {0, 1, 1.5, 2.5, 3, 4}, {0, 10, 100, 200, 30, 40}},
      {"source span only",
       FBTime::MinusInfinity,
       FBTime::Infinity,
       false,
       false,
       {0, 1, 1.5, 2.5, 3, 4},
       {0, 10, 100, 200, 30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FBFCurve target, source;
    for (int i = 0; i <= 4; ++i) target.KeyAdd(Sec(i), i * 10.0, kFBInterpolationLinear);
    source.KeyAdd(Sec(1.5), 100.0, kFBInterpolationLinear);
    source.KeyAdd(Sec(2.5), 200.0, kFBInterpolationLinear);
    ASSERT_TRUE(target.KeyReplaceBy(source, c.start, c.stop, c.exact, c.edges));
    ASSERT_EQ(target.KeyGetCount(), static_cast<int>(c.times.size()));
    for (int i = 0; i < target.KeyGetCount(); ++i) {
      EXPECT_NEAR(target.KeyGet(i)->time.GetSecondDouble(), c.times[i], 1e-9) << i;
      EXPECT_DOUBLE_EQ(target.KeyGet(i)->value, c.values[i]) << i;
    }
  }
}

TEST_F(TimeTest, ACurveCopiedInsideItsEditBracketSortsAtItsEnd) {
  FBFCurve curve;
  curve.EditBegin(-1);
  curve.KeyAdd(Sec(2), 2.0);
  curve.KeyAdd(Sec(1), 1.0);
  FBFCurve copy(curve), assigned;
  assigned = curve;
  curve.EditEnd();
  for (FBFCurve* c : {&copy, &assigned}) {
    c->EditEnd();
    ASSERT_EQ(c->KeyGetCount(), 2);
    EXPECT_EQ(c->KeyGet(0)->time, Sec(1));
  }
}

TEST_F(TimeTest, KeyReplaceByTakesASourceStillEditedOrItselfAndAOnePointSpan) {
  auto keyed = [] {
    FBFCurve c;
    for (int i = 0; i <= 4; ++i) c.KeyAdd(Sec(i), i * 10.0, kFBInterpolationLinear);
    return c;
  };
  {
    SCOPED_TRACE("a source inside its edit bracket, out of order, two keys at one time");
    FBFCurve target = keyed(), source;
    source.EditBegin(3);
    source.KeyAdd(Sec(2.5), 200.0);
    source.KeyAdd(Sec(1.5), 100.0);
    source.KeyAdd(Sec(2.5), 250.0);
    ASSERT_TRUE(target.KeyReplaceBy(source, Sec(1), Sec(3), true, false));
    source.EditEnd();
    ASSERT_EQ(target.KeyGetCount(), 4);
    EXPECT_EQ(target.KeyGet(1)->time, Sec(1.5));
    EXPECT_EQ(target.KeyGet(2)->time, Sec(2.5));
    EXPECT_DOUBLE_EQ(target.KeyGet(2)->value, 250.0);
  }
  {
    SCOPED_TRACE("a span of one time the source has no key at: one key with the old value");
    FBFCurve target = keyed(), source;
    source.KeyAdd(Sec(9), 90.0);
    ASSERT_TRUE(target.KeyReplaceBy(source, Sec(2.5), Sec(2.5), true, true));
    ASSERT_EQ(target.KeyGetCount(), 6);
    EXPECT_EQ(target.KeyGet(3)->time, Sec(2.5));
    EXPECT_DOUBLE_EQ(target.KeyGet(3)->value, 25.0);
  }
  {
    SCOPED_TRACE("the curve as its own source");
    FBFCurve target = keyed();
    ASSERT_TRUE(target.KeyReplaceBy(target, FBTime::MinusInfinity, FBTime::Infinity, true, true));
    ASSERT_EQ(target.KeyGetCount(), 5);
    EXPECT_DOUBLE_EQ(target.KeyGet(4)->value, 40.0);
  }
}

TEST_F(TimeTest, NodesKeyEveryChannel) {
  FBAnimationNode node("Lcl Translation", 3, true);
  ASSERT_EQ(node.Nodes.GetCount(), 3);
  EXPECT_EQ(node.FCurve, nullptr);
  double v[3] = {1, 2, 3};
  EXPECT_TRUE(node.KeyAdd(Sec(0.5), v, kFBInterpolationCubic, kFBTangentModeAuto));
  double out[3];
  ASSERT_TRUE(node.ReadData(out, Sec(2)));
  EXPECT_EQ(out[2], 3.0);
  EXPECT_EQ(node.KeyCount(), 1);
  EXPECT_STREQ(node.Nodes[1]->GetName(), "Y");
}

// Keys recorded live move, as they grow, into memory filled ahead of them:
// through several moves, with a key replaced, one inserted early and one
// removed on the way, every key stays as it was put.
TEST_F(TimeTest, LiveKeysKeepEveryValueThroughTheirGrowth) {
  FBFCurve curve;
  auto frame = [](int k) {
    FBTime t;
    t.SetFrame(k, kFBTimeMode25Frames);
    return t;
  };
  // Even frames only, so that an odd one can be put between two.
  constexpr int kKeys = 40000;
  for (int k = 0; k < kKeys; ++k) {
    const int index = curve.KeyAdd(frame(2 * k), k);
    ASSERT_EQ(index, curve.KeyGetCount() - 1);
    if (k == 10000) {
      EXPECT_EQ(curve.KeyAdd(frame(2 * 5000), -1.0), 5000);  // replaces key 5000
    } else if (k == 20000) {
      EXPECT_EQ(curve.KeyAdd(frame(2 * 7000 + 1), -2.0), 7001);
    } else if (k == 30000) {
      EXPECT_TRUE(curve.KeyRemove(7001));
    }
  }
  ASSERT_EQ(curve.KeyGetCount(), kKeys);
  for (int k = 0; k < kKeys; ++k) {
    const FBFCurveKey* key = curve.KeyGet(k);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->time, frame(2 * k)) << k;
    ASSERT_EQ(key->value, k == 5000 ? -1.0 : double(k)) << k;
  }
}
