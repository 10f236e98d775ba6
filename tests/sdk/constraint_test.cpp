/*
 * Drives a constraint device through the host and checks what reaches a model's translation, its
 * curves and a recording. Probe is the device: a change of its references rebuilds its node list,
 * host::Evaluate calls its notify method while it is active, and the value written there goes
 * through the first node to the first reference. Tests set or advance the time before evaluating,
 * since curves are read at that time, and then compare the model's x. Probe's counters and lists
 * show when the host called back.
 */
#include "host_fixture.h"

#include <fbsdk/fbsdk.h>

#include <vector>

using namespace ORSDK2015;

namespace {

// A device writing x = value into the translation of its first reference.
class Probe : public FBConstraintSolver {
 public:
  Probe() : FBConstraintSolver("probe") { group = ReferenceGroupAdd("Models", 2); }
  // The index in the group becomes the node's user id, so nodes[0] belongs to the first reference;
  // a rebuild after a removal numbers the rest afresh.
  void SetupNodes() override {
    ++setups;
    for (int i = 0; i < ReferenceGetCount(group); ++i)
      nodes.push_back(AnimationNodeInCreate(i, ReferenceGet(group, i), "Lcl Translation"));
  }
  // SetupNodes appends, so without this clear the old pointers would stay at the front and the
  // notify method would write through a node that is gone.
  void RemoveNodes() override {
    ++removes;
    nodes.clear();
  }
  void OnActiveChanged() override { activeChanges.push_back(Active); }
  bool AnimationNodeNotify(FBAnimationNode*, FBEvaluateInfo* pInfo, FBConstraintInfo*) override {
    ++notifies;
    stops.push_back(pInfo->IsStop());
    if (write && !nodes.empty() && nodes[0]) {
      double v[3] = {value, 0, 0};
      nodes[0]->WriteData(v, pInfo);
    }
    // Has to follow the write: it turns off outputs that got no value in this pass, which lets a
    // curve show through again. Run earlier, it would find nothing written yet.
    if (disableUnwritten) AnimationNodesOutDisableIfNotWritten(pInfo);
    return true;
  }
  int group;
  int setups = 0, removes = 0, notifies = 0;
  std::vector<FBAnimationNode*> nodes;
  std::vector<bool> activeChanges, stops;
  bool write = true, disableUnwritten = false;
  double value = 5.0;
};

FBTime Sec(double s) {
  FBTime t;
  t.SetSecondDouble(s);
  return t;
}

double X(FBModel& m) { return static_cast<FBVector3d>(m.Translation)[0]; }

}  // namespace

using ConstraintTest = HostFixture;

TEST_F(ConstraintTest, ReferenceChangesRebuildTheNodes) {
  Probe probe;
  FBModelNull a("a"), b("b"), c("c");
  EXPECT_TRUE(probe.ReferenceAdd(probe.group, &a));
  EXPECT_EQ(probe.setups, 1);
  // A rebuild removes before it sets up, even the first time, so both counts rise together: 1
  // after a, 2 after b, 3 after the bracket, 4 when c goes, 5 and 6 as the scoped model comes and
  // goes. ReferenceRemoveAll makes the seventh removal.
  EXPECT_EQ(probe.removes, 1);
  EXPECT_TRUE(probe.ReferenceAdd(probe.group, &b));
  EXPECT_EQ(probe.GetNodeCount(), 2);
  EXPECT_EQ(probe.FindNodeByUserId(1)->GetTarget(), &b.Translation);
  EXPECT_FALSE(probe.ReferenceAdd(probe.group, &c));      // the group holds two
  EXPECT_FALSE(probe.ReferenceAdd(probe.group, &a));      // already there
  EXPECT_FALSE(probe.ReferenceAdd(probe.group + 1, &c));  // no such group
  EXPECT_EQ(probe.setups, 2);

  // Changes inside a bracket rebuild once, at its end.
  probe.BeginChange();
  EXPECT_TRUE(probe.ReferenceRemove(probe.group, &a));
  // There is room for c because a left the group at once; it is the rebuild that waits for
  // EndChange.
  EXPECT_TRUE(probe.ReferenceAdd(probe.group, &c));
  EXPECT_EQ(probe.setups, 2);
  probe.EndChange();
  EXPECT_EQ(probe.setups, 3);
  EXPECT_EQ(probe.ReferenceGet(probe.group, 0), &b);
  EXPECT_EQ(probe.ReferenceGet(probe.group, 1), &c);
  EXPECT_EQ(probe.ReferenceGet(probe.group, 2), nullptr);

  // A model that goes away leaves the group and takes its node along,
  // whether deleted or simply destroyed.
  c.FBDelete();
  EXPECT_EQ(probe.ReferenceGetCount(probe.group), 1);
  EXPECT_EQ(probe.GetNodeCount(), 1);
  EXPECT_EQ(probe.setups, 4);
  {
    FBModelNull scoped("scoped");
    EXPECT_TRUE(probe.ReferenceAdd(probe.group, &scoped));
  }
  EXPECT_EQ(probe.ReferenceGetCount(probe.group), 1);
  EXPECT_EQ(probe.setups, 6);
  probe.ReferenceRemoveAll();
  EXPECT_EQ(probe.GetNodeCount(), 0);
  EXPECT_EQ(probe.removes, 7);
}

TEST_F(ConstraintTest, EvaluationAppliesWrittenValuesOverCurves) {
  struct Case {
    const char* name;
    bool curve, disable, active;
    int weight;
    double first, second;  // x after an evaluation that writes, then one that does not
  } cases[] = {
      {"held", false, false, true, 100, 5, 5},
      {"curve, held", true, false, true, 100, 5, 5},
      {"curve, unwritten off", true, true, true, 100, 5, 20},
      {"inactive", true, false, false, 100, 10, 20},
      {"half weight", false, false, true, 50, 2.5, 3.75},
  };
  // The held rows stay at 5 because the node keeps its last written value. Without a curve the
  // model keeps its last result too, so half weight blends twice: 0 to 2.5, then 2.5 + 0.5 * (5 -
  // 2.5) = 3.75.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::ResetState();
    Probe probe;
    FBModelNull m("m");
    probe.ReferenceAdd(probe.group, &m);
    probe.disableUnwritten = c.disable;
    probe.Weight = c.weight;
    probe.Active = c.active;
    if (c.curve) {
      ASSERT_TRUE(m.Translation.SetAnimated(true));
      // Linear from 0 to 40 over two seconds: the curve gives 10 at 0.5 s and 20 at 1.0 s.
      double k0[3] = {0, 0, 0}, k1[3] = {40, 0, 0};
      m.Translation.GetAnimationNode()->KeyAdd(Sec(0), k0, kFBInterpolationLinear);
      m.Translation.GetAnimationNode()->KeyAdd(Sec(2), k1, kFBInterpolationLinear);
    }
    host::SetLocalTime(Sec(0.5));
    ASSERT_TRUE(host::Evaluate());
    EXPECT_DOUBLE_EQ(X(m), c.first);
    probe.write = false;
    host::SetLocalTime(Sec(1.0));
    host::Evaluate();
    EXPECT_DOUBLE_EQ(X(m), c.second);
    EXPECT_EQ(probe.notifies, c.active ? 2 : 0);
  }
}

// The host skips its walk over the properties while no curve holds a key:
// curves that were emptied, copied or destroyed must not leave it skipping
// a curve that has keys, nor applying one that has none.
TEST_F(ConstraintTest, EvaluationFollowsCurvesAsTheirKeysComeAndGo) {
  FBModelNull m("m");
  ASSERT_TRUE(m.Translation.SetAnimated(true));
  FBFCurve* x = m.Translation.GetAnimationNode()->Nodes[0]->FCurve;
  auto evaluatedAt = [&](double seconds) {
    // -1 lies outside the values keyed below, so getting it back shows that no curve was applied.
    m.Translation = FBVector3d(-1, 0, 0);
    host::SetLocalTime(Sec(seconds));
    host::Evaluate();
    return X(m);
  };
  {
    // Copy construction and assignment both duplicate the key, and all three curves go at the end
    // of the block with their keys still in them.
    FBFCurve copy;
    copy.KeyAdd(Sec(0), 1);
    FBFCurve second(copy);
    second = copy;
  }
  EXPECT_DOUBLE_EQ(evaluatedAt(1), -1);  // keys only on curves that are gone
  x->KeyAdd(Sec(0), 0, kFBInterpolationLinear);
  x->KeyAdd(Sec(2), 40, kFBInterpolationLinear);
  EXPECT_DOUBLE_EQ(evaluatedAt(1), 20);
  {
    FBFCurve other(*x);
    other.KeyClear();
  }
  EXPECT_DOUBLE_EQ(evaluatedAt(1), 20);
  x->KeyRemove(1);
  x->KeyRemove(0);
  EXPECT_DOUBLE_EQ(evaluatedAt(1), -1);
  x->EditBegin();
  x->KeyAdd(Sec(0), 7);
  x->EditEnd();
  EXPECT_DOUBLE_EQ(evaluatedAt(1), 7);
  x->KeyClear();
  EXPECT_DOUBLE_EQ(evaluatedAt(1), -1);
}

TEST_F(ConstraintTest, RecordingKeysWrittenValuesWhilePlaying) {
  Probe probe;
  FBModelNull m("m");
  probe.ReferenceAdd(probe.group, &m);
  probe.Active = true;
  FBPlayerControl& player = FBPlayerControl::TheOne();
  host::Evaluate();  // stopped, record mode off
  player.Record(true);
  host::Evaluate();  // armed, not playing: nothing keyed
  player.Play();
  host::Evaluate();  // playing, but the device does not record
  EXPECT_FALSE(m.Translation.IsAnimated());
  probe.Recording = true;
  for (int i = 1; i <= 3; ++i) {
    probe.value = i;
    host::AdvanceTime(Sec(0.5));
    host::Evaluate();
  }
  // Nothing here calls SetAnimated: recording itself gave the translation its curve, with keys of
  // 1, 2 and 3 at 0.5, 1.0 and 1.5 s.
  ASSERT_TRUE(m.Translation.IsAnimated());
  EXPECT_EQ(probe.nodes[0]->GetAnimationToRecord(), m.Translation.GetAnimationNode());
  FBFCurve* x = m.Translation.GetAnimationNode()->Nodes[0]->FCurve;
  ASSERT_EQ(x->KeyGetCount(), 3);
  EXPECT_EQ(x->KeyGet(2)->time, Sec(1.5));
  EXPECT_DOUBLE_EQ(x->KeyGet(2)->value, 3.0);
  EXPECT_EQ(host::GetSystemTime(), Sec(1.5));
  // One entry for each evaluation: the two before Play see a stop, the one after it and the three
  // in the loop do not.
  EXPECT_EQ(probe.stops, (std::vector<bool>{true, true, false, false, false, false}));
  player.Stop();
  EXPECT_FALSE(static_cast<bool>(player.IsRecording));  // the take ended
}

TEST_F(ConstraintTest, ActiveHookRunsOnChangesOnly) {
  FBConstraintSolver solver("s");
  Probe probe;
  probe.Active = true;
  probe.Active = true;
  probe.Active = false;
  // The second true is no change and runs no hook. Active already holds the new value when the
  // hook reads it.
  EXPECT_EQ(probe.activeChanges, (std::vector<bool>{true, false}));
  solver.MultiThreaded(false);
  EXPECT_FALSE(solver.IsMultiThreaded());
  EXPECT_TRUE(solver.Is(FBConstraint::TypeInfo));
  EXPECT_TRUE(solver.Is(FBBox::TypeInfo));
  EXPECT_FALSE(solver.Is(FBModel::TypeInfo));
  EXPECT_EQ(FBScene::TheOne().ConstraintSolvers.GetCount(), 2);
  EXPECT_EQ(FBScene::TheOne().Constraints.GetCount(), 2);
}

TEST_F(ConstraintTest, PlottingKeysSelectedModelsOverTheLoop) {
  Probe probe;
  FBModelNull m("m");
  probe.ReferenceAdd(probe.group, &m);
  probe.Active = true;
  FBPlayerControl::TheOne().LoopStart = Sec(0);
  FBPlayerControl::TheOne().LoopStop = Sec(1);
  m.Selected = true;
  FBTake take("Take");
  ASSERT_TRUE(take.PlotTakeOnSelected(FBTime(0, 0, 0, 1)));
  // One key per frame with both ends of the loop included: 30 frames in the second, plus one.
  // Rotation gets keys too, although the device writes translation.
  EXPECT_EQ(m.Translation.GetAnimationNode()->KeyCount(), 31);
  EXPECT_EQ(m.Rotation.GetAnimationNode()->KeyCount(), 31);
  EXPECT_FALSE(static_cast<bool>(FBPlayerControl::TheOne().IsPlotting));
  m.Selected = false;
  EXPECT_FALSE(take.PlotTakeOnSelected(FBTime(0, 0, 0, 1)));
}
