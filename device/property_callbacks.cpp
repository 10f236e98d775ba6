// The callbacks of the device's published properties.
#include "property_callbacks.h"

#include <climits>
#include <cstdint>

#include "reveal.h"
#include "verimast_solver.h"

using namespace ORSDK2015;
using namespace NVerimast;

namespace {

VerimastSolver& Device(HIObject object) { return *static_cast<VerimastSolver*>(static_cast<FBComponent*>(object)); }

const char* const kTitle = "Verimast Tracker";

int Shown(HIObject o, uint32_t dataReceptionStatus::*counter) {
    const DeviceState& s = Device(o).State();
    return int(VerimastSolver::ShownCount(s.statusCopy.*counter, s.statsBase.*counter));
}

void StorePivot(FBPropertyVector3d& property, double* rigPivot, const FBVector3d& v) {
    property.SetPropertyValue(v);
    for (int i = 0; i < 3; ++i) rigPivot[i] = v[i];
}

}  // namespace

namespace property_callbacks {

// ---- get ----
double GetTimeCodeFrameRate(HIObject o) { return Device(o).State().timeCodeRate; }
double GetStreamingRate(HIObject o) { return Device(o).State().measuredRate; }
int GetTotalCharsRead(HIObject o) { return Shown(o, &dataReceptionStatus::totalCharsRead); }
int GetTotalCheckSumErrors(HIObject o) { return Shown(o, &dataReceptionStatus::checkSumErrors); }
int GetTotalMissedSyncs(HIObject o) { return Shown(o, &dataReceptionStatus::missedSyncs); }
int GetCompletePackets(HIObject o) { return Shown(o, &dataReceptionStatus::completePackets); }
int GetLostPackets(HIObject o) {
    const DeviceState& s = Device(o).State();
    // Packets counted lost before "Clear Stats" that come late afterwards take
    // the count below its base: none lost since.
    const uint64_t lost = s.lostPackets >= s.lostBase ? s.lostPackets - s.lostBase : 0;
    return lost > uint64_t(INT32_MAX) ? INT32_MAX : int(lost);
}
bool GetPacketHasTimeCode(HIObject o) { return Device(o).State().linkFlags[kFlagTimeCode]; }
bool GetDataIsCalibrated(HIObject o) { return Device(o).State().linkFlags[kFlagZoomCalibrated]; }

// ---- set ----
void OnNewCamera(HIObject o, bool) {
    VerimastSolver& d = Device(o);
    if (d.Camera.GetCount() > 0) {
        if (FBMessageBox("Create a new Camera", "Camera is already assigned. Do you want to continue?", "Yes",
                         "Cancel") != 1)
            return;
        FBDisconnect(d.Camera.GetAt(0), &d.Camera);
    }
    d.EnsureCamera();
}

void OnRefresh(HIObject o, bool) { Device(o).ReinitLink(); }
void OnPlotCraneAnimation(HIObject o, bool) {
    FBSystem::TheOne().OnUIIdle.Add(&Device(o), static_cast<FBCallback>(&VerimastSolver::PlotCraneAnimationJob));
}
void OnClearStats(HIObject o, bool) { Device(o).ResetShownStatistics(); }

void OnLogCommunicateReveal(HIObject o, bool) {
    RevealFolder(FolderOfFile(Device(o).LogCommunicateFilename.GetData().str()), "log folder");
}
void OnLogPacketsReveal(HIObject o, bool) {
    RevealFolder(FolderOfFile(Device(o).LogPacketsFilename.GetData().str()), "log folder");
}

void SetRollPivotOffset(HIObject o, FBVector3d v) {
    StorePivot(Device(o).RollPivotOffset, Device(o).Rig().rollPivot, v);
}
void SetTiltPivotOffset(HIObject o, FBVector3d v) {
    StorePivot(Device(o).TiltPivotOffset, Device(o).Rig().tiltPivot, v);
}
void SetPanPivotOffset(HIObject o, FBVector3d v) { StorePivot(Device(o).PanPivotOffset, Device(o).Rig().panPivot, v); }

void OnCalibratePan(HIObject o, bool) { Device(o).ToggleCalibration(true); }
void OnCalibrateTilt(HIObject o, bool) { Device(o).ToggleCalibration(false); }
void OnCalibrationReset(HIObject o, bool) { Device(o).CalibrationReset(); }
void OnCalibrationSave(HIObject o, bool) { Device(o).CalibrationSave(); }
void OnCalibrationLoad(HIObject o, bool) { Device(o).CalibrationLoad(); }
void SetStabilizeCrane(HIObject o, bool v) {
    Device(o).StabilizeCrane.SetPropertyValue(v);
    Device(o).Rig().stabilize = v;
}

void OnHelp(HIObject, bool) {
    FBMessageBox(kTitle,
                 "Verimast Device: a Verimast camera crane drives a camera in the scene.\n\n"
                 "Switch \"Active\" on to connect: over a serial port (\"Avaliable Ports\") or over UDP "
                 "(\"Use UDP Communication\", \"Network Port\"). The bound camera (\"Camera\"; \"New Camera\" "
                 "makes one) follows the crane while \"Stream Camera\" is on. The statistics show what "
                 "arrives; \"Log Communicate Enable\" and \"Log Packets Enable\" write the link's log and "
                 "every packet to \"Storage Path\".\n\n"
                 "Record a take with the transport's record button: when it ends, the camera's curves are "
                 "rebuilt from the packets and, with \"Auto Save\" on, an FBX scene and a CGI take are saved "
                 "to \"Storage Path\". \"Camera Crane Presets\" shows a crane model that moves with the crane; "
                 "\"Calibrate Pan Offset\" / \"Calibrate Tilt Offset\" fit the head's pivots.\n\n"
                 "With the \"Verimast Manip\" manipulator on, the HUD over the viewer shows whether samples "
                 "arrive, the time code, zoom and focus (green/yellow frames, red when off) and event messages; "
                 "a click on it selects this device.\n\n"
                 "Settings are kept per user in VerimastTracker.txt in the host's configuration folder; "
                 "crane and rate presets come from VerimastPresets.xml in the host's program folder.",
                 "Ok");
}

void OnAbout(HIObject, bool) {
    FBMessageBox(kTitle,
                 "Verimast Tracker " VERIMAST_VERSION
                 "\n"
                 "Camera crane tracking for the animation host: a live camera over a serial line or UDP, "
                 "recorded and auto-saved takes, CGI take import, the crane model with pivot calibration, "
                 "the HUD over the viewer, the device panel, communication and packet logs.",
                 "Ok");
}

}  // namespace property_callbacks
