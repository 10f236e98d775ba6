// Pivot calibration on the device: collecting the camera's positions while
// the head turns, fitting them, and the offsets file behind the Save and
// Load actions.
#include <string>

#include "calibration.h"
#include "hud_message_queue.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

namespace {

const char* const kTitle = "Verimast Tracker";
// Room for about two minutes at 100 Hz before the list grows mid-evaluation.
constexpr size_t kCalibrationReserve = 12000;

rig::Vec3 ToVec(const FBVector3d& v) { return {v[0], v[1], v[2]}; }
FBVector3d ToFB(const rig::Vec3& v) { return FBVector3d(v.x, v.y, v.z); }

}  // namespace

// One call starts a collection and the next ends it. Pan and tilt share m_calibrationPoints, so
// the list is emptied at both ends of a run.
void VerimastSolver::ToggleCalibration(bool pan) {
    bool& collecting = pan ? m_state.calibratePanActive : m_state.calibrateTiltActive;
    if (collecting) {
        // Must run while the flag is still set: the fit reads the two flags to choose which offset
        // receives the centre. Its result is not used here, so a failed fit ends the collection
        // too.
        FinishPivotCalibration();
        collecting = false;
        m_calibrationPoints.clear();
    } else {
        m_calibrationPoints.clear();
        m_calibrationPoints.reserve(kCalibrationReserve);
        collecting = true;
    }
}

// AnimationNodeNotify calls this once per evaluation. Positions are not filtered, so a camera that
// stands still adds the same point again and again.
void VerimastSolver::CollectCalibrationPosition(FBEvaluateInfo* info) {
    if (!m_state.calibratePanActive && !m_state.calibrateTiltActive) return;
    FBCamera* camera = BoundCamera();
    if (!camera) return;
    FBVector3d p;
    camera->GetVector(p, kModelTranslation, true, info);
    m_calibrationPoints.push_back(ToVec(p));
}

// Turns the collected positions into a pivot offset. False means too few points or no fit; without
// a bound camera the answer is true, though no offset changes.
bool VerimastSolver::FinishPivotCalibration() {
    if (m_calibrationPoints.size() < 5) return false;
    rig::Vec3 centre;
    if (!FitSphere(m_calibrationPoints, centre)) {
        // Storing a centre the fit never found would move the pivot to the camera's origin.
        FBTrace("Verimast pivot calibration: the %d positions span no circle; offsets unchanged\n",
                int(m_calibrationPoints.size()));
        PostHudMessage("Pivot calibration failed: turn the head further about one axis");
        return false;
    }
    FBCamera* camera = BoundCamera();
    if (!camera) return true;
    // The fitted centre is in world space, while the offset is kept in the camera's own axes. The
    // inverse of the camera's world matrix converts it, and the fourth component of 1 lets the
    // translation take part.
    FBMatrix world, inverse;
    camera->GetMatrix(world, kModelTransformation, true);
    FBMatrixInverse(inverse, world);
    FBVector4d l;
    FBVectorMatrixMult(l, inverse, FBVector4d(centre.x, centre.y, centre.z, 1.0));
    // X and Z change sign, a half turn about Y: a local centre of (2, 5, -10) is stored as (-2, 5,
    // 10).
    const FBVector3d v(-l[0], l[1], -l[2]);
    if (m_state.calibratePanActive) PanPivotOffset = v;
    if (m_state.calibrateTiltActive) TiltPivotOffset = v;
    return true;
}

void VerimastSolver::CalibrationSave() {
    FBFilePopup popup;
    popup.Style = kFBFilePopupSave;
    popup.Filter = "*.xml";
    if (!popup.Execute()) return;
    // Filled by position as camera, roll, tilt, pan. The order has to match the members that
    // CalibrationLoad reads by name.
    const CraneOffsets offsets{ToVec(CameraPivotOffset.GetData()), ToVec(RollPivotOffset.GetData()),
                               ToVec(TiltPivotOffset.GetData()), ToVec(PanPivotOffset.GetData())};
    std::string error;
    if (!SaveCraneOffsets(popup.FullFilename.str(), offsets, error)) {
        FBTrace("Verimast crane offsets not saved to %s: %s\n", popup.FullFilename.c_str(), error.c_str());
        FBMessageBox(kTitle, "failed to save a file", "Ok");
    }
}

void VerimastSolver::CalibrationLoad() {
    FBFilePopup popup;
    popup.Style = kFBFilePopupOpen;
    popup.Filter = "*.xml";
    if (!popup.Execute()) return;
    CraneOffsets offsets;
    std::string why;
    switch (LoadCraneOffsets(popup.FullFilename.str(), offsets, &why)) {
        case EOffsetsLoad::kUnreadable:
            FBTrace("Verimast crane offsets not loaded: %s\n", why.c_str());
            FBMessageBox(kTitle, "failed to load a file", "Ok");
            return;
        case EOffsetsLoad::kWrongFormat: FBMessageBox(kTitle, "wrong file format", "Ok"); return;
        case EOffsetsLoad::kLoaded: break;
    }
    // Reached after kLoaded alone, so a cancelled or failed load leaves the four offsets as they
    // were.
    CameraPivotOffset = ToFB(offsets.camera);
    RollPivotOffset = ToFB(offsets.roll);
    TiltPivotOffset = ToFB(offsets.tilt);
    PanPivotOffset = ToFB(offsets.pan);
}
