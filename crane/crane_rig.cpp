#include "crane_rig.h"

#include <algorithm>
#include <cmath>

using rig::Mat4;
using rig::Vec3;

const char* const kCraneJointNames[kCraneJointCount] = {
    "jointRoot",          "jointColumns",       "jointColumn1",       "jointColumn2",       "jointColumn3",
    "jointBeams",         "jointBeam1",         "jointBeam2",         "jointBeam3",         "jointBeam4",
    "jointGravity",       "jointNeck",          "jointHead",          "jointWheelFR",       "jointWheelFL",
    "jointWheelRR",       "jointWheelRL",       "jointSmallWheelFR1", "jointSmallWheelFR2", "jointSmallWheelFR3",
    "jointSmallWheelFR4", "jointSmallWheelFL1", "jointSmallWheelFL2", "jointSmallWheelFL3", "jointSmallWheelFL4",
    "jointSmallWheelRR1", "jointSmallWheelRR2", "jointSmallWheelRR3", "jointSmallWheelRR4", "jointSmallWheelRL1",
    "jointSmallWheelRL2", "jointSmallWheelRL3", "jointSmallWheelRL4",
};

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr int kFirstTelescopicBeam = 2;  // section 1 is fixed to the arm's pivot

Vec3 ToVec(const double* v) { return {v[0], v[1], v[2]}; }

}  // namespace

bool JointExposesTranslation(int joint) {
    return joint == kJointRoot || joint == kJointBeam2 || joint == kJointBeam3 || joint == kJointBeam4;
}

CraneRig::CraneRig() {
    for (int i = 0; i < kMainJointCount; ++i) {
        for (int k = 0; k < 3; ++k) translation[i][k] = restTranslation[i][k] = 0.0;
        translation[i][3] = restTranslation[i][3] = 1.0;
    }
}

// A preset is a plain record anyone may fill: counts beyond the model's
// sections count as all of them, so the sum stays within the joint table.
int CraneRig::ExpectedJointCount() const {
    return std::clamp(preset.columnsCount, 0, 3) + std::clamp(preset.beamsCount, 0, 4) + 6;
}

void CraneRig::SetTrackPosition(double z) {
    double h = tracksShown < 1 ? preset.heightOnGround : preset.heightOnTracks;
    translation[kJointRoot][0] = 0.0;
    translation[kJointRoot][1] = h;
    translation[kJointRoot][2] = z;
    translation[kJointRoot][3] = 1.0;
}

Mat4 CraneRig::EvaluateJoints(const Mat4& parent) {
    Mat4 p = parent;
    for (int i = 0; i < kMainJointCount; ++i) {
        if (!found[i]) continue;
        p = rig::Multiply(p, rig::TranslationRotation(ToVec(translation[i]), ToVec(rotation[i])));
        global[i] = p;
    }
    return p;
}

Vec3 CraneRig::StabilizeTarget(Vec3 t, const Mat4& m, double roll, double tilt, double pan) {
    Vec3 pp = rig::TransformPoint(m, ToVec(panPivot));
    Vec3 pt = rig::TransformPoint(m, ToVec(tiltPivot));
    Vec3 pr = rig::TransformPoint(m, ToVec(rollPivot));
    debug.cameraPoint = t;
    debug.rollPivotPoint = pr;
    Mat4 m0 = m;
    rig::SetTranslation(m0, {0, 0, 0});
    Vec3 ax = pr + rig::TransformPoint(m0, {5, 0, 0});
    Vec3 az = pt + rig::TransformPoint(m0, {0, 0, 5});
    Vec3 ay = pp + rig::TransformPoint(m0, {0, 5, 0});
    debug.rollAxisPoint = ax;
    double rollRad = roll / kDegreesPerRadian;
    pp = rig::RotateAboutAxis(pp, pr, ax, rollRad);
    ay = rig::RotateAboutAxis(ay, pr, ax, rollRad);
    pt = rig::RotateAboutAxis(pt, pr, ax, rollRad);
    az = rig::RotateAboutAxis(az, pr, ax, rollRad);
    debug.tiltPivotPoint = pt;
    debug.panPivotPoint = pp;
    debug.tiltAxisPoint = az;
    debug.panAxisPoint = ay;
    t = rig::RotateAboutAxis(t, pr, ax, rollRad);
    t = rig::RotateAboutAxis(t, pp, ay, -pan / kDegreesPerRadian);
    t = rig::RotateAboutAxis(t, pt, az, tilt / kDegreesPerRadian);
    return t;
}

bool CraneRig::SolveCranePose(const Mat4& root, Vec3 target, const Mat4& camera, double pan, double tilt, double roll) {
    if (stabilize) target = StabilizeTarget(target, camera, roll, tilt, pan);
    for (double& a : rotation[kJointNeck]) a = 0.0;
    rotation[kJointHead][0] = tilt;
    rotation[kJointHead][1] = 0.0;
    rotation[kJointHead][2] = 0.0;
    EvaluateJoints(root);

    // Swing: turn the arm plane about the column until it holds the target.
    Vec3 a = JointPosition(kJointColumns), b = JointPosition(kJointBeams), h = JointPosition(kJointHead);
    Vec3 estimate = h;
    {
        Vec3 n = rig::PlaneThrough(a, b, h).normal;
        rig::Plane q = rig::PlaneThrough(b, b - n * 15.0, h);
        double k = rig::AngleRadians(h - b, rig::Project(q, target) - b);
        if (!std::isnan(k)) {
            Vec3 plus = rig::RotateAboutAxis(h, a, b, k), minus = rig::RotateAboutAxis(h, a, b, -k);
            double& swing = rotation[SwingJoint()][1];
            if (rig::Distance(plus, target) < rig::Distance(minus, target)) {
                swing += k * kDegreesPerRadian;
                estimate = plus;
            } else {
                swing -= k * kDegreesPerRadian;
                estimate = minus;
            }
        }
    }

    // Tilt: turn the arm within its plane; the gravity joint keeps the head level.
    EvaluateJoints(root);
    b = JointPosition(kJointBeams);
    h = JointPosition(kJointHead);
    estimate = h;
    {
        rig::Plane armPlane = rig::PlaneThrough(a, b, h);
        double u = rig::AngleRadians(h - b, rig::Project(armPlane, target) - b);
        if (!std::isnan(u)) {
            Vec3 w = b - armPlane.normal * 15.0;
            Vec3 plus = rig::RotateAboutAxis(h, b, w, u), minus = rig::RotateAboutAxis(h, b, w, -u);
            double& arm = rotation[kJointBeams][0];
            // The arm's local X turns against the axis towards w, so the farther +u candidate means +u.
            if (rig::Distance(plus, target) > rig::Distance(minus, target)) {
                arm += u * kDegreesPerRadian;
                estimate = plus;
            } else {
                arm -= u * kDegreesPerRadian;
                estimate = minus;
            }
        }
        double maxTilt = preset.maxTilt;
        rotation[kJointBeams][0] = std::clamp(rotation[kJointBeams][0], -maxTilt, maxTilt);
        rotation[kJointGravity][0] = -rotation[kJointBeams][0];
    }

    ExtendBeams(root, target, estimate);

    // Neck: face a world yaw of pan - 40 whatever the arm does.
    EvaluateJoints(root);
    Mat4 g = global[kJointGravity];
    rig::SetTranslation(g, {0, 0, 0});
    rig::Orthogonalize(g);
    Mat4 n = rig::RotationXYZ({0, pan - 40.0, 0});
    rig::Orthogonalize(n);
    Vec3 neck = rig::EulerXYZ(rig::Multiply(rig::RigidInverse(g), n));
    rotation[kJointNeck][0] = neck.x;
    rotation[kJointNeck][1] = neck.y;
    rotation[kJointNeck][2] = neck.z;
    EvaluateJoints(root);
    return true;
}

// Telescopic sections move together by 15 % of the remaining distance, so the
// arm length converges over successive evaluations.
void CraneRig::ExtendBeams(const Mat4& root, Vec3 target, Vec3& estimate) {
    int last = std::min(preset.beamsCount, 4);
    if (last < kFirstTelescopicBeam) return;
    double d = rig::Distance(estimate, target);
    if (!(d > 1.01)) return;
    double s = 0.15 * d;
    double z[4], lo[4], hi[4];
    for (int k = kFirstTelescopicBeam; k <= last; ++k) {
        const BeamLimits& limits = preset.beams[k - 1];
        z[k - 1] = translation[k + 5][2];
        lo[k - 1] = -(double(limits.border) + limits.max);
        hi[k - 1] = -(double(limits.border) + limits.min);
    }
    auto place = [&](double step) {
        for (int k = kFirstTelescopicBeam; k <= last; ++k)
            translation[k + 5][2] = std::clamp(z[k - 1] + step, std::min(lo[k - 1], hi[k - 1]), hi[k - 1]);
    };
    place(s);
    Vec3 shorter = rig::Translation(EvaluateJoints(root));
    place(-s);
    Vec3 longer = rig::Translation(EvaluateJoints(root));
    if (rig::Distance(longer, target) > rig::Distance(shorter, target)) {
        place(s);
        estimate = shorter;
    } else {
        estimate = longer;
    }
}

const double* CraneRig::JointValue(int joint) const {
    return JointExposesTranslation(joint) ? translation[joint] : rotation[joint];
}

void CraneRig::ResetPose() {
    for (int i = 0; i < kMainJointCount; ++i) {
        for (int k = 0; k < 3; ++k) rotation[i][k] = restRotation[i][k];
        for (int k = 0; k < 4; ++k) translation[i][k] = restTranslation[i][k];
        global[i] = Mat4();
    }
}

void CraneRig::CaptureRest(int joint, const double modelTranslation[3], const double modelRotation[3]) {
    if (joint < 0 || joint >= kMainJointCount) return;
    if (JointExposesTranslation(joint)) {
        for (int k = 0; k < 3; ++k) rotation[joint][k] = restRotation[joint][k] = modelRotation[k];
    } else {
        for (int k = 0; k < 3; ++k) translation[joint][k] = restTranslation[joint][k] = modelTranslation[k];
        translation[joint][3] = restTranslation[joint][3] = 1.0;
    }
}
