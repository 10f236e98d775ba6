// The rig solve on the shipped crane models: swing, tilt, telescopic
// extension, neck, stabilisation and the base on its track.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "rig_fixture.h"

using rig::Mat4;
using rig::Vec3;
using rigtest::BoundRig;

namespace {

// Both counters are read and written inside the global operator new, which can run on whatever
// thread allocates, so they are atomic. They are constant-initialised, so allocations made before
// main already see a false flag.
std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};

const Mat4 kIdentity;
constexpr double kPi = 3.14159265358979323846;

Vec3 Head(CraneRig& r) { return r.JointPosition(kJointHead); }

// One solve with both frames at identity, so the target is in the same space as the joint
// positions. The rig keeps its joint values between calls: calling this in a loop continues from
// the last pose.
void Solve(CraneRig& r, Vec3 target, double pan = 0, double tilt = 0, double roll = 0) {
    r.SolveCranePose(kIdentity, target, kIdentity, pan, tilt, roll);
}

// A point the head reaches: arm of `length` from jointBeams at `yaw` and `pitch` degrees, head below the tip.
Vec3 ReachablePoint(CraneRig& r, double yaw, double pitch, double length) {
    // JointPosition reads evaluated transforms, so the joints are evaluated before the pivot is
    // taken. Callers also rely on this when they read Head() right after this function.
    r.EvaluateJoints(kIdentity);
    Vec3 pivot = r.JointPosition(kJointBeams);
    double y = yaw * kPi / 180, p = pitch * kPi / 180;
    // Yaw 0 points along -Z and positive yaw swings toward -X; positive pitch raises the arm. Yaw
    // 90 with pitch 0 gives (-1, 0, 0).
    Vec3 dir{-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)};
    return pivot + dir * length + Vec3{0, -50, 0};
}

// Sections count from 1, and section 2 is joint 7 of the translation array. Only sections 2 to 4
// are asked for; the beam extends along -Z, so a longer section has a smaller Z.
double BeamZ(const CraneRig& r, int section) { return r.translation[section + 5][2]; }
// The sums are made in double from the float limits because the tests compare them with the solved
// translation for exact equality. A border of 120 and a max of 150 give -270.
double Longest(const CraneRig& r, int section) {
    const BeamLimits& b = r.preset.beams[section - 1];
    return -(double(b.border) + b.max);
}
double Shortest(const CraneRig& r, int section) {
    const BeamLimits& b = r.preset.beams[section - 1];
    return -(double(b.border) + b.min);
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // new and delete below pair malloc with free
#endif

// Counts the allocations of this test binary while asked to.
void* operator new(std::size_t size) {
    if (g_countAllocations) ++g_allocations;
    // malloc(0) may return null, which would be taken for exhausted memory and throw, so an empty
    // request asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;  // NOLINT: the replaced allocator itself
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }               // NOLINT
void operator delete(void* p, std::size_t) noexcept { std::free(p); }  // NOLINT

TEST(CraneModels, EveryShippedCranePresetHasAMatchingModel) {
    const PresetLibrary& lib = rigtest::ShippedPresets();
    ASSERT_GE(lib.cranePresets.size(), 4u);
    // Entry 0 is the placeholder without a crane, so the walk starts at 1.
    for (size_t i = 1; i < lib.cranePresets.size(); ++i) {
        const CranePreset& p = lib.cranePresets[i];
        SCOPED_TRACE(p.name);
        const CraneModel* m = rigtest::ModelOf(p);
        ASSERT_NE(m, nullptr) << p.modelPath;
        EXPECT_EQ(m->Find("Root"), 0);
        int joints = 0;
        for (const char* name : kCraneJointNames) joints += m->Find(name) >= 0;
        // With all sections present a model has 33 of the named joints; each column short of 3 and
        // each beam short of 4 takes one away. Two columns and three beams leave 33 - 1 - 1 = 31.
        EXPECT_EQ(joints, 13 + 20 - (3 - p.columnsCount) - (4 - p.beamsCount));
        EXPECT_EQ(m->Find("Track 1") >= 0, p.tracksSupport > 0);
        // The file's beams stand where the preset's limits allow the solve to hold them.
        for (int k = 2; k <= p.beamsCount; ++k) {
            // Beam k takes its limits from slot k - 1, and extension is negative Z, so the longest
            // position is the lower bound and the shortest the upper one.
            double z = m->nodes[size_t(m->Find("jointBeam" + std::to_string(k)))].translation.z;
            EXPECT_GE(z, -(p.beams[k - 1].border + p.beams[k - 1].max)) << k;
            EXPECT_LE(z, -(p.beams[k - 1].border + p.beams[k - 1].min)) << k;
        }
        // The main chain is a chain: each present joint hangs from the previous present one.
        int previous = m->Find("Root");
        for (int j = 0; j < kMainJointCount; ++j) {
            int n = m->Find(kCraneJointNames[j]);
            // A joint the preset lacks is passed over without touching `previous`, so the next
            // present joint must hang from the last one that was there.
            if (n < 0) continue;
            EXPECT_EQ(m->nodes[size_t(n)].parent, previous) << kCraneJointNames[j];
            previous = n;
        }
    }
}

TEST(CraneRig, TargetInTheArmPlaneLeavesTheSwing) {
    for (int preset = 1; preset <= 3; ++preset) {
        SCOPED_TRACE(preset);
        CraneRig r = BoundRig(preset);
        r.EvaluateJoints(kIdentity);
        double swing = r.rotation[r.SwingJoint()][1];
        // A point straight below the head has the same horizontal bearing from the swing axis, so
        // only tilt and extension have anything to correct.
        Solve(r, Head(r) + Vec3{0, -80, 0});
        EXPECT_NEAR(r.rotation[r.SwingJoint()][1], swing, 1e-9);
    }
}

TEST(CraneRig, BeamsMoveOnlyBeyondOnePointZeroOneCentimetres) {
    struct Case {
        double distance;
        bool moves;
    };
    // The distances 1.0 and 1.05 bracket the 1.01 cm threshold from both sides. Each case binds a
    // fresh rig, so no movement carries over.
    for (const Case& c : {Case{0.0, false}, Case{0.5, false}, Case{1.0, false}, Case{1.05, true}, Case{20, true}}) {
        SCOPED_TRACE(c.distance);
        CraneRig r = BoundRig(1);
        r.EvaluateJoints(kIdentity);
        Vec3 h = Head(r), b = r.JointPosition(kJointBeams);
        Vec3 along = rig::Normalize(h - b);
        double before[3] = {BeamZ(r, 2), BeamZ(r, 3)};
        Solve(r, h + along * c.distance);
        // Compared exactly: within the dead band the translations must be untouched, not merely
        // close. Movement of either section counts.
        EXPECT_EQ(BeamZ(r, 2) != before[0] || BeamZ(r, 3) != before[1], c.moves);
    }
}

TEST(CraneRig, BeamsAtTheirLimitsStayThere) {
    struct Case {
        const char* what;
        double reach;  // along the arm from jointBeams
        bool longest;
    };
    for (const Case& c : {Case{"beyond reach", 5000, true}, Case{"inside the shortest arm", 20, false}}) {
        for (int preset = 1; preset <= 3; ++preset) {
            SCOPED_TRACE(std::string(c.what) + " preset " + std::to_string(preset));
            CraneRig r = BoundRig(preset);
            r.EvaluateJoints(kIdentity);
            Vec3 b = r.JointPosition(kJointBeams);
            Vec3 target = b + rig::Normalize(Head(r) - b) * c.reach;
            // The sections may need many solves to run out, so the loop goes on long after the
            // limit should be reached.
            for (int i = 0; i < 200; ++i) Solve(r, target);
            for (int k = 2; k <= r.preset.beamsCount; ++k) {
                double limit = c.longest ? Longest(r, k) : Shortest(r, k);
                EXPECT_EQ(BeamZ(r, k), limit) << k;
                // One more solve at the limit shows that the section neither oscillates nor creeps
                // past it.
                Solve(r, target);
                EXPECT_EQ(BeamZ(r, k), limit) << k;
            }
        }
    }
}

TEST(CraneRig, TiltStaysWithinMaxTiltAndGravityMirrorsIt) {
    struct Case {
        Vec3 offset;  // from jointBeams
        double expectTilt;
        bool clamped;
    };
    // The first two targets lie almost straight above and below the pivot, near 90 degrees, so the
    // tilt has to stop at 55. The others need about 45 and -22 degrees and stay inside; their
    // expectTilt is not read.
    const Case cases[] = {
        {{0, 5000, -10}, 55, true},
        {{0, -5000, -10}, -55, true},
        {{0, 400, -400}, 0, false},
        {{0, -200, -500}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset.y);
        CraneRig r = BoundRig(2);
        r.EvaluateJoints(kIdentity);
        Vec3 target = r.JointPosition(kJointBeams) + c.offset;
        // The bounds are asserted after every solve, so a tilt that overshoots on the way and then
        // settles fails too.
        for (int i = 0; i < 80; ++i) {
            Solve(r, target);
            double tilt = r.rotation[kJointBeams][0];
            ASSERT_LE(std::fabs(tilt), 55.0);
            ASSERT_EQ(r.rotation[kJointGravity][0], -tilt);
        }
        if (c.clamped) {
            EXPECT_EQ(r.rotation[kJointBeams][0], c.expectTilt);
        }
        // The counter-tilt keeps the head level: the neck's axis stays vertical.
        Mat4 neck = r.global[kJointNeck];
        EXPECT_NEAR(neck(1, 1), 1.0, 1e-9);
    }
}

TEST(CraneRig, HeadConvergesOnAReachableTarget) {
    struct Case {
        int preset;
        double yaw, pitch, length, pan;
    };
    const Case cases[] = {
        {1, 30, 10, 650, 0},  {1, -120, -20, 520, 45}, {2, 75, 35, 900, -90},
        {3, 170, 0, 330, 10}, {3, -10, -30, 280, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "preset " << c.preset << " yaw " << c.yaw);
        CraneRig r = BoundRig(c.preset);
        // This also evaluates the joints, so the head position used for the first distance is that
        // of the rest pose.
        Vec3 target = ReachablePoint(r, c.yaw, c.pitch, c.length);
        double first = rig::Distance(Head(r), target), previous = first;
        for (int i = 0; i < 60; ++i) {
            Solve(r, target, c.pan);
            double d = rig::Distance(Head(r), target);
            // Below the extension's 1.01 cm dead band only swing and tilt remain, and they jitter.
            if (previous > 2.0) {
                EXPECT_LT(d, previous) << "evaluation " << i;
            }
            previous = d;
        }
        EXPECT_LT(previous, 2.0);
        EXPECT_LT(previous, first);
    }
}

TEST(CraneRig, NeckFacesTheHeadsPanLessFortyDegrees) {
    for (double pan : {0.0, 35.0, -120.0, 170.0}) {
        SCOPED_TRACE(pan);
        CraneRig r = BoundRig(1);
        Solve(r, ReachablePoint(r, 60, 25, 600), pan);
        Mat4 want = rig::RotationXYZ({0, pan - 40, 0});
        // Only the first 12 elements are compared: the wanted matrix is a pure rotation, while the
        // neck also has a position. A pan of 35 wants -5 degrees about Y, whatever the swing of
        // the arm.
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(r.global[kJointNeck].m[k], want.m[k], 1e-9) << k;
        EXPECT_EQ(r.rotation[kJointHead][0], 0.0);
    }
}

TEST(CraneRig, HeadTiltIsTheSamplesTilt) {
    CraneRig r = BoundRig(1);
    Solve(r, ReachablePoint(r, 0, 0, 600), 0, 12.5);
    EXPECT_EQ(r.rotation[kJointHead][0], 12.5);
    EXPECT_EQ(r.rotation[kJointHead][1], 0.0);
}

TEST(CraneRig, BaseSitsOnTheGroundOrOnTracks) {
    CraneRig r = BoundRig(1);
    // Equal heights would let the cases below pass without telling ground from tracks.
    ASSERT_NE(r.preset.heightOnGround, r.preset.heightOnTracks);
    struct Case {
        int tracks;
        double trackPosition;  // metres
        double height, z;
    };
    const Case cases[] = {{0, 0, r.preset.heightOnGround, 0},
                          {1, 1.5, r.preset.heightOnTracks, -150},
                          {6, -2, r.preset.heightOnTracks, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        r.tracksShown = c.tracks;
        // Track positions run along -Z in centimetres: 1.5 m becomes -150 and -2 m becomes 200.
        // The height depends on whether a track is shown, not on how many.
        r.SetTrackPosition(-100 * c.trackPosition);
        r.EvaluateJoints(kIdentity);
        EXPECT_EQ(r.JointPosition(kJointRoot).y, c.height);
        EXPECT_EQ(r.JointPosition(kJointRoot).z, c.z);
        // Compares addresses, not numbers: the root's exposed value is its translation.
        EXPECT_EQ(r.JointValue(kJointRoot), r.translation[kJointRoot]);
    }
}

TEST(CraneRig, ResetPoseRestoresTheRestValues) {
    CraneRig r = BoundRig(2);
    // The copy is taken before any solve, so the reference values cannot be changed by the solves
    // they are checked against.
    CraneRig rest = r;
    for (int i = 0; i < 10; ++i) Solve(r, ReachablePoint(r, 40, 20, 800), 30);
    r.ResetPose();
    for (int j = 0; j < kMainJointCount; ++j) {
        SCOPED_TRACE(kCraneJointNames[j]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r.rotation[j][k], rest.restRotation[j][k]);
            EXPECT_EQ(r.translation[j][k], rest.restTranslation[j][k]);
        }
    }
}

TEST(CraneRig, SolveAllocatesNothing) {
    CraneRig r = BoundRig(2);
    Vec3 target = ReachablePoint(r, 40, 20, 800);
    // Stabilisation is switched on, with pan, tilt and roll all nonzero, so that its path is
    // counted too.
    r.stabilize = true;
    g_allocations = 0;
    g_countAllocations = true;
    for (int i = 0; i < 10; ++i) r.SolveCranePose(kIdentity, target, kIdentity, 10, 5, 2);
    // Counting stops before the assertion, since gtest may allocate while it reports.
    g_countAllocations = false;
    EXPECT_EQ(g_allocations, 0);
}

TEST(StabilizeTarget, UndoesRollPanAndTiltAboutThePivots) {
    struct Case {
        const char* what;
        double roll, tilt, pan;
        Vec3 target, expect;
    };
    // Pivots at the camera's origin: each angle turns the target about one camera axis.
    const Case cases[] = {
        {"no angles", 0, 0, 0, {10, 3, -4}, {10, 3, -4}},
        {"pan turns against Y", 0, 0, 90, {10, 0, 0}, {0, 0, 10}},
        {"tilt turns about Z", 0, 90, 0, {10, 0, 0}, {0, 10, 0}},
        {"roll turns about X", 90, 0, 0, {0, 10, 0}, {0, 0, 10}},
        {"the pan axis turns with the roll", 90, 0, 90, {10, 0, 0}, {0, -10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CraneRig r;
        // The angles go in as roll, tilt, pan, the reverse of SolveCranePose. In the last case
        // roll 90 carries the Y axis onto Z; pan then turns against that axis and takes (10, 0, 0)
        // to (0, -10, 0).
        Vec3 got = r.StabilizeTarget(c.target, kIdentity, c.roll, c.tilt, c.pan);
        EXPECT_NEAR(got.x, c.expect.x, 1e-9);
        EXPECT_NEAR(got.y, c.expect.y, 1e-9);
        EXPECT_NEAR(got.z, c.expect.z, 1e-9);
    }
}

TEST(StabilizeTarget, ZeroAnglesKeepTheTargetWhereverThePivotsAre) {
    CraneRig r;
    // Rows are roll, tilt and pan. The pivots differ from each other and from the origin, so an
    // offset that is added but not taken off again would move the target.
    const double pivots[3][3] = {{18, -4.6, -1.3}, {28, -2.96, -10.97}, {28, -1.98, -13.07}};
    for (int k = 0; k < 3; ++k) {
        r.rollPivot[k] = pivots[0][k];
        r.tiltPivot[k] = pivots[1][k];
        r.panPivot[k] = pivots[2][k];
    }
    Mat4 camera = rig::TranslationRotation({120, 250, -400}, {10, -35, 5});
    Vec3 t{150, 240, -380};
    Vec3 got = r.StabilizeTarget(t, camera, 0, 0, 0);
    EXPECT_DOUBLE_EQ(got.x, t.x);
    EXPECT_DOUBLE_EQ(got.y, t.y);
    EXPECT_DOUBLE_EQ(got.z, t.z);
    // The debug points are the pivots in world space.
    Vec3 roll = rig::TransformPoint(camera, {18, -4.6, -1.3});
    EXPECT_NEAR(rig::Distance(r.debug.rollPivotPoint, roll), 0.0, 1e-9);
    EXPECT_NEAR(rig::Distance(r.debug.rollAxisPoint, roll), 5.0, 1e-9);
    EXPECT_EQ(r.debug.cameraPoint.x, t.x);
}

// The sum of the counts must not overflow whatever the record holds.
TEST(CraneRig, ExpectedJointCountStaysWithinTheModelsSections) {
    struct Case {
        int columns, beams, expected;
    } cases[] = {
        {2, 3, 11}, {3, 4, 13}, {INT_MAX, INT_MAX, 13}, {INT_MIN, INT_MIN, 6}, {0, INT_MAX, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, " << c.beams << " beams");
        CraneRig rig;
        rig.preset.columnsCount = c.columns;
        rig.preset.beamsCount = c.beams;
        // The count is 6 fixed joints plus columns held to 0..3 and beams held to 0..4. Clamping
        // each before adding gives 6 + 3 + 4 = 13 for two INT_MAX values and 6 for two INT_MIN
        // values.
        EXPECT_EQ(rig.ExpectedJointCount(), c.expected);
    }
}
