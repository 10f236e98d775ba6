// The crane rig: the thirteen joints of the loaded crane model's main chain,
// their forward pass, and the incremental solve that brings the model's head
// to the point where the crane holds the camera. No host types: the device
// hands in matrices and reads the joint channels back. Fixed-size state, no
// allocation; lengths in cm, joint angles in degrees.
#pragma once

#include "preset_library.h"
#include "rig_math.h"

// Main chain, parent to child; the model files carry these names.
enum ECraneJoint {
    kJointRoot = 0,
    kJointColumns,
    kJointColumn1,
    kJointColumn2,
    kJointColumn3,
    kJointBeams,
    kJointBeam1,
    kJointBeam2,
    kJointBeam3,
    kJointBeam4,
    kJointGravity,
    kJointNeck,
    kJointHead,
    kMainJointCount
};
constexpr int kCraneJointCount = 33;  // the main chain, then 20 wheels
extern const char* const kCraneJointNames[kCraneJointCount];

// Joints 0, 7, 8 and 9 move by translation; every other joint by rotation.
bool JointExposesTranslation(int joint);

struct CraneRig {
    CranePreset preset;
    bool loaded = false;
    int tracksShown = 0;
    bool found[kMainJointCount] = {};

    double translation[kMainJointCount][4];
    double rotation[kMainJointCount][3] = {};
    rig::Mat4 global[kMainJointCount];
    double restTranslation[kMainJointCount][4];
    double restRotation[kMainJointCount][3] = {};

    // Points on the head's roll, tilt and pan axes, camera-local cm; mirror
    // the device's pivot offset properties.
    double rollPivot[3] = {0, 0, 0};
    double tiltPivot[3] = {0, 0, 0};
    double panPivot[3] = {0, 0, 0};
    bool stabilize = false;

    // World points of the last stabilisation, for the overlay's debug display.
    struct DebugPoints {
        rig::Vec3 cameraPoint, rollPivotPoint, rollAxisPoint, tiltPivotPoint, tiltAxisPoint, panPivotPoint,
            panAxisPoint;
    } debug;

    CraneRig();

    // columnsCount + beamsCount + the six fixed joints.
    int ExpectedJointCount() const;

    // Base on the track: (0, height, z) with the ground or track height.
    void SetTrackPosition(double z);
    // Forward pass from `parent` over the found joints; returns the last found joint's world matrix.
    rig::Mat4 EvaluateJoints(const rig::Mat4& parent);
    // R root world matrix, T target (world), M camera world matrix, head angles in degrees.
    bool SolveCranePose(const rig::Mat4& root, rig::Vec3 target, const rig::Mat4& camera, double pan, double tilt,
                        double roll);
    // Moves the camera point to the head's mount by undoing roll, pan and tilt about the pivots.
    rig::Vec3 StabilizeTarget(rig::Vec3 target, const rig::Mat4& camera, double roll, double tilt, double pan);
    // The channel the joint exposes: translation or rotation (3 values used).
    const double* JointValue(int joint) const;
    void ResetPose();
    // Rest capture: stores the channel the joint does not expose as current and rest value.
    void CaptureRest(int joint, const double modelTranslation[3], const double modelRotation[3]);

    rig::Vec3 JointPosition(int joint) const { return rig::Translation(global[joint]); }
    int SwingJoint() const { return preset.columnsCount > 0 ? kJointColumn2 : kJointColumns; }

private:
    void ExtendBeams(const rig::Mat4& root, rig::Vec3 target, rig::Vec3& estimate);
};
