// The device object: construction, its published properties and views,
// FBCreate and FBDestroy.
#include <cstdio>

#include "hud_message_queue.h"
#include "preset_enums.h"
#include "device_logging.h"
#include "reveal.h"
#include "verimast_solver.h"

using namespace ORSDK2015;
using namespace NVerimast;


template <> const char* FBPropertyBaseEnum<EUnitsEnum>::DefaultItems[] = {"Metric System", "Imperial System", nullptr};
template <> const char* FBPropertyBaseEnum<ECameraFrameRate>::DefaultItems[] = {"Custom", nullptr};
template <> const char* FBPropertyBaseEnum<ECraneEnum>::DefaultItems[] = {"None", nullptr};
template <> const char* FBPropertyBaseEnum<EPortsEnum>::DefaultItems[] = {"No Ports Avaliable", nullptr};
template <> const char* FBPropertyBaseEnum<ERotationOrder>::DefaultItems[] = {"XYZ", "XZY", "YXZ", "YZX",
                                                                              "ZXY", "ZYX", nullptr};

namespace {

VerimastSolver& Device(HIObject object) {
    return *static_cast<VerimastSolver*>(static_cast<FBComponent*>(object));
}

const char* const kTitle = "Verimast Tracker";

// ---- get callbacks: values computed from the device state on read ----
double GetTimeCodeFrameRate(HIObject o) { return Device(o).State().timeCodeRate; }
double GetStreamingRate(HIObject o) { return Device(o).State().measuredRate; }
int Shown(HIObject o, uint32_t dataReceptionStatus::*counter) {
    const DeviceState& s = Device(o).State();
    return int(VerimastSolver::ShownCount(s.statusCopy.*counter, s.statsBase.*counter));
}
int GetTotalCharsRead(HIObject o) { return Shown(o, &dataReceptionStatus::totalCharsRead); }
int GetTotalCheckSumErrors(HIObject o) { return Shown(o, &dataReceptionStatus::checkSumErrors); }
int GetTotalMissedSyncs(HIObject o) { return Shown(o, &dataReceptionStatus::missedSyncs); }
int GetCompletePackets(HIObject o) { return Shown(o, &dataReceptionStatus::completePackets); }
int GetLostPackets(HIObject o) {
    const DeviceState& s = Device(o).State();
    const uint64_t lost = s.lostPackets >= s.lostBase ? s.lostPackets - s.lostBase : s.lostPackets;
    return lost > uint64_t(INT32_MAX) ? INT32_MAX : int(lost);
}
bool GetPacketHasTimeCode(HIObject o) { return Device(o).State().linkFlags[kFlagTimeCode]; }
bool GetDataIsCalibrated(HIObject o) { return Device(o).State().linkFlags[kFlagZoomCalibrated]; }

// ---- set callbacks ----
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

void SetRollPivotOffset(HIObject o, FBVector3d v);
void SetTiltPivotOffset(HIObject o, FBVector3d v);
void SetPanPivotOffset(HIObject o, FBVector3d v);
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
                 "Verimast Tracker " VERIMAST_VERSION "\n"
                 "Camera crane tracking for the animation host: a live camera over a serial line or UDP, "
                 "recorded and auto-saved takes, CGI take import, the crane model with pivot calibration, "
                 "the HUD over the viewer, the device panel, communication and packet logs.",
                 "Ok");
}

}  // namespace

// ---- Construction ----------------------------------------------------------

VerimastSolver::VerimastSolver(const char* name) : FBConstraintSolver(name) {
    LoadPresets(m_presets, PresetsFilePath(FBSystem::TheOne().ApplicationPath.GetData().c_str()),
                [](const char* line) { FBTrace("%s", line); });
}

VerimastSolver::~VerimastSolver() = default;

void VerimastSolver::FBDelete() { FBComponent::FBDelete(); }

void VerimastSolver::PublishProperties() {
    auto add = [this](FBProperty* p) { PropertyAdd(p); };
    add(StreamCamera.CreateInternal(this, "Stream Camera"));
    add(Camera.CreateInternal(this, "Camera"));
    add(NewCamera.CreateInternal(this, "New Camera", nullptr, OnNewCamera));
    add(ShowHUD.CreateInternal(this, "Show HUD"));
    add(ShowHUDMessageDuration.CreateInternal(this, "Show HUD Message Duration"));

    add(AutoConnect.CreateInternal(this, "Auto Connect"));
    add(AvaliablePorts.CreateInternal(this, "Avaliable Ports"));
    add(Refresh.CreateInternal(this, "Refresh", nullptr, OnRefresh));
    add(Alternative.CreateInternal(this, "Alternative"));
    add(UseUDPCommunication.CreateInternal(this, "Use UDP Communication"));
    add(NetworkPort.CreateInternal(this, "Network Port"));
    add(NetworkAddress.CreateInternal(this, "Network Address"));
    add(NetworkBindAnyAddress.CreateInternal(this, "Network Bind Any Address"));
    add(NetworkBroadcast.CreateInternal(this, "Network Broadcast"));
    add(UsePackedRawData.CreateInternal(this, "Use Packed Raw Data"));

    add(Units.CreateInternal(this, "Units"));
    add(SensorWidth.CreateInternal(this, "Sensor Width"));
    add(SensorHeight.CreateInternal(this, "Sensor Height"));

    add(UseTimeCodeFrameRate.CreateInternal(this, "Use TimeCode Frame Rate"));
    add(TimeCodeFrameRate.CreateInternal(this, "TimeCode Frame Rate", GetTimeCodeFrameRate));
    add(StreamingRate.CreateInternal(this, "Streaming Rate", GetStreamingRate));
    add(CameraFrameRate.CreateInternal(this, "Camera Frame Rate"));
    add(CameraRatePresets.CreateInternal(this, "Camera Rate Presets"));
    add(TrackingDelay.CreateInternal(this, "Tracking Delay"));

    add(RecordPacketsFromCache.CreateInternal(this, "Record Packets From Cache"));
    add(RecordRelativeTime.CreateInternal(this, "Record Relative Time"));
    add(UseAbsoluteTimeRange.CreateInternal(this, "Use Absolute Time Range"));

    add(CameraCranePresets.CreateInternal(this, "Camera Crane Presets"));
    add(AmountOfTracks.CreateInternal(this, "Amount Of Tracks"));
    add(PlotCraneAnimation.CreateInternal(this, "Plot Crane Animation", nullptr, OnPlotCraneAnimation));

    add(StoragePath.CreateInternal(this, "Storage Path"));
    add(AutoSave.CreateInternal(this, "Auto Save"));

    add(LogCommunicateEnable.CreateInternal(this, "Log Communicate Enable"));
    add(LogCommunicateFilename.CreateInternal(this, "Log Communicate Filename"));
    add(LogCommunicateReveal.CreateInternal(this, "Log Communicate Reveal", nullptr, OnLogCommunicateReveal));
    add(LogPacketsEnable.CreateInternal(this, "Log Packets Enable"));
    add(LogPacketsFilename.CreateInternal(this, "Log Packets Filename"));
    add(LogPacketsReveal.CreateInternal(this, "Log Packets Reveal", nullptr, OnLogPacketsReveal));

    add(RightHandedCoordSys.CreateInternal(this, "Right Handed Coord Sys"));
    add(SpaceScale.CreateInternal(this, "Space Scale"));
    add(RotationOrder.CreateInternal(this, "Rotation Order"));
    add(MultRotation.CreateInternal(this, "Mult Rotation"));
    add(ZoomRange.CreateInternal(this, "Zoom Range"));
    add(FocusRange.CreateInternal(this, "Focus Range"));
    add(IrisRange.CreateInternal(this, "Iris Range"));
    add(FocusScale.CreateInternal(this, "Focus Scale"));

    add(CameraPivotOffset.CreateInternal(this, "Camera Pivot Offset"));
    add(RollPivotOffset.CreateInternal(this, "Roll Pivot Offset", nullptr, SetRollPivotOffset));
    add(TiltPivotOffset.CreateInternal(this, "Tilt Pivot Offset", nullptr, SetTiltPivotOffset));
    add(PanPivotOffset.CreateInternal(this, "Pan Pivot Offset", nullptr, SetPanPivotOffset));
    add(CalibratePanOffset.CreateInternal(this, "Calibrate Pan Offset", nullptr, OnCalibratePan));
    add(CalibrateTiltOffset.CreateInternal(this, "Calibrate Tilt Offset", nullptr, OnCalibrateTilt));
    add(CraneCalibrationReset.CreateInternal(this, "Crane Calibration Reset", nullptr, OnCalibrationReset));
    add(CraneCalibrationSave.CreateInternal(this, "Crane Calibration Save", nullptr, OnCalibrationSave));
    add(CraneCalibrationLoad.CreateInternal(this, "Crane Calibration Load", nullptr, OnCalibrationLoad));
    add(StabilizeCrane.CreateInternal(this, "Stabilize Crane", nullptr, SetStabilizeCrane));
    add(StabilizeCraneDebugDisplay.CreateInternal(this, "Stabilize Crane Debug Display"));

    add(ClearStats.CreateInternal(this, "Clear Stats", nullptr, OnClearStats));
    add(TotalCharsRead.CreateInternal(this, "Total Chars Read", GetTotalCharsRead));
    add(TotalCheckSumErrors.CreateInternal(this, "Total Check Sum Errors", GetTotalCheckSumErrors));
    add(TotalMissedSyncs.CreateInternal(this, "Total Missed Syncs", GetTotalMissedSyncs));
    add(CompletePackets.CreateInternal(this, "Complete Packets", GetCompletePackets));
    add(LostPackets.CreateInternal(this, "Lost Packets", GetLostPackets));
    add(PacketHasTimeCode.CreateInternal(this, "Packet Has TimeCode", GetPacketHasTimeCode));
    add(DataIsCalibrated.CreateInternal(this, "Data Is Calibrated", GetDataIsCalibrated));

    add(Help.CreateInternal(this, "Help", nullptr, OnHelp));
    add(About.CreateInternal(this, "About", nullptr, OnAbout));
}

bool VerimastSolver::FBCreate() {
    bool base = FBConstraintSolver::FBCreate();
    SetLogCallback(LinkLogLine);

    m_state.cameraGroup = ReferenceGroupAdd("Camera", 1);
    m_state.craneGroup = ReferenceGroupAdd("Crane", 33);
    m_rig.reset();
    m_rig.reset(new CraneRig);
    Active.SetData(false);
    Live.SetData(false);
    Lock.SetData(false);
    Offline.SetData(false);
    Weight.SetData(100);
    MultiThreaded(false);
    for (FBProperty* p : {static_cast<FBProperty*>(&Lock), static_cast<FBProperty*>(&Weight),
                          static_cast<FBProperty*>(&Offline)})
        p->ModifyPropertyFlag(kFBPropertyFlagHide, true);
    for (auto& n : m_state.nodes) n = nullptr;
    for (auto& n : m_state.craneNodes) n = nullptr;
    m_state.sampleCounter = 0;
    m_state.rateWindowStart = 0.0;
    m_state.rateWindowCount = 0;
    if (!base) return false;

    m_creating = true;
    m_state.previousPlaying = false;
    m_state.previousRecordMode = false;
    m_link.Init(false, false, true);

    PublishProperties();
    // Initial values straight into the storage: no callbacks, no reactions.
    ShowHUD.SetPropertyValue(true);
    FBTime threeSeconds;
    threeSeconds.SetSecondDouble(3.0);
    ShowHUDMessageDuration.SetPropertyValue(threeSeconds);
    AutoConnect.SetPropertyValue(true);
    UseUDPCommunication.SetPropertyValue(false);
    NetworkBroadcast.SetPropertyValue(false);
    UsePackedRawData.SetPropertyValue(false);
    Units.SetPropertyValue(kUnitsMetric);
    UseTimeCodeFrameRate.SetPropertyValue(true);
    CameraFrameRate.SetPropertyValue(25.0);
    TrackingDelay.SetPropertyValue(0);
    TrackingDelay.SetMinMax(0, 50, true, true);
    RecordRelativeTime.SetPropertyValue(true);
    AmountOfTracks.SetPropertyValue(1);
    AmountOfTracks.SetMinMax(0, 6, true, true);
    StoragePath.SetPropertyValue(FBSystem::TheOne().UserConfigPath.GetData());
    AutoSave.SetPropertyValue(true);
    SpaceScale.SetPropertyValue(1.0);
    SpaceScale.SetMinMax(1, 100, false, false);
    RotationOrder.SetPropertyValue(XYZ);
    MultRotation.SetPropertyValue(FBVector3d(1, 1, 1));
    ZoomRange.SetPropertyValue(FBVector2d(0, 100));
    FocusRange.SetPropertyValue(FBVector2d(0, 100));
    IrisRange.SetPropertyValue(FBVector2d(0, 100));
    FocusScale.SetPropertyValue(100.0);
    StabilizeCraneDebugDisplay.SetPropertyValue(false);
    PacketHasTimeCode.SetPropertyValue(false);
    DataIsCalibrated.SetPropertyValue(true);
    // Assigned the normal way: their reactions run.
    NetworkBindAnyAddress = true;
    NetworkPort.SetMinMax(1, 65535, true, true);  // the ports UDP has
    NetworkPort = 15246;
    NetworkAddress = "127.0.0.1";
    Alternative = false;
    LogCommunicateEnable = false;
    LogPacketsEnable = false;
    StreamCamera = true;
    RecordPacketsFromCache = true;
    StabilizeCrane = false;
    UseAbsoluteTimeRange = true;

    for (FBProperty* p : std::initializer_list<FBProperty*>{
             &AutoConnect, &AvaliablePorts, &Refresh, &Units, &TimeCodeFrameRate, &StreamingRate,
             &CameraRatePresets, &StoragePath, &AutoSave, &TotalCharsRead, &TotalCheckSumErrors,
             &TotalMissedSyncs, &CompletePackets, &LostPackets, &PacketHasTimeCode, &DataIsCalibrated, &Help, &About})
        p->ModifyPropertyFlag(kFBPropertyFlagNotSavable, true);
    for (FBProperty* p : std::initializer_list<FBProperty*>{
             &TimeCodeFrameRate, &StreamingRate, &LogCommunicateFilename, &LogPacketsFilename, &TotalCharsRead,
             &TotalCheckSumErrors, &TotalMissedSyncs, &CompletePackets, &LostPackets, &PacketHasTimeCode,
             &DataIsCalibrated})
        p->ModifyPropertyFlag(kFBPropertyFlagReadOnly, true);

    m_state.streamCamera = true;
    CalibrationReset();
    Camera.SetSingleConnect(true);
    Camera.SetFilter(FBCamera::TypeInfo);
    m_state.unitsCache = 0;

    FillRateEnum(CameraRatePresets, m_presets);
    FillCraneEnum(CameraCranePresets, m_presets);

    SensorWidth.SetPropertyValue(23.7744);
    SensorHeight.SetPropertyValue(13.3604);
    ApplySensorSize();
    RefreshPortList();
    TimeCodeFrameRate.SetPropertyValue(25.0);
    StreamingRate.SetPropertyValue(25.0);

    m_state.recordArmed = false;
    if (!FBMergeTransactionIsOn()) QueueReconnect();
    m_state.calibratePanActive = false;
    m_state.calibrateTiltActive = false;
    m_state.spaceScale = 1.0f;
    m_state.focusScale = 100.0;

    FBConfigFile config("@VerimastTracker.txt", false, false);
    ExchangeSettings(config, false);
    // Show the preset of the stored frame rate, as a change of it would.
    ApplyRateRules(false);
    m_creating = false;
    m_created = true;
    return true;
}

void VerimastSolver::FBDestroy() {
    if (m_created) {
        FBConfigFile config("@VerimastTracker.txt", false, false);
        ExchangeSettings(config, true);
    }
    StopCommunicationLogs();
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::ReconnectJob));
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::BindCameraJob));
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::ApplyCranePresetJob));
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::PlotCraneAnimationJob));
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::CableQuestionJob));
    FBConstraintSolver::FBDestroy();
}

void VerimastSolver::CalibrationReset() {
    CameraPivotOffset = FBVector3d(26, 0, 0);
    RollPivotOffset = FBVector3d(18, -4.6, -1.3);
    TiltPivotOffset = FBVector3d(28, -2.96, -10.97);
    PanPivotOffset = FBVector3d(28, -1.98, -13.07);
}

// ---- Property views ---------------------------------------------------------

void VerimastSolver::AddPropertyViews() {
    FBPropertyViewManager& v = FBPropertyViewManager::TheOne();
    const char* c = "VerimastSolver";
    auto folder = [&](const char* hierarchy, std::initializer_list<const char*> names) {
        for (const char* n : names) v.AddPropertyView(c, n, hierarchy);
    };
    folder("", {"Active", "Live", "Recording", "Stream Camera", "Camera"});
    v.AddPropertyView(c, "New Camera", "Camera");
    v.AddPropertyView(c, "Show HUD", "");
    v.AddPropertyView(c, "Show HUD Message Duration", "Show HUD");
    folder("Connection Options", {"Auto Connect", "Avaliable Ports"});
    v.AddPropertyView(c, "Refresh", "Connection Options.Avaliable Ports");
    folder("Connection Options", {"Alternative", "Use UDP Communication", "Network Port", "Network Address",
                                  "Network Bind Any Address", "Network Broadcast", "Use Packed Raw Data"});
    folder("Camera Options", {"Units", "Sensor Width", "Sensor Height"});
    folder("Sampling Options", {"Use TimeCode Frame Rate", "TimeCode Frame Rate", "Streaming Rate",
                                "Camera Frame Rate", "Camera Rate Presets", "Tracking Delay"});
    folder("Recording Options", {"Record Packets From Cache", "Record Relative Time", "Use Absolute Time Range"});
    folder("Crane Options", {"Camera Crane Presets", "Amount Of Tracks", "Plot Crane Animation"});
    folder("Auto Save Options", {"Storage Path", "Auto Save"});
    folder("Logging", {"Log Communicate Enable", "Log Communicate Filename", "Log Communicate Reveal",
                       "Log Packets Enable", "Log Packets Filename", "Log Packets Reveal"});
    folder("Camera Calibration Options", {"Right Handed Coord Sys", "Space Scale", "Rotation Order", "Mult Rotation",
                                          "Zoom Range", "Focus Range", "Iris Range", "Focus Scale"});
    folder("Crane Calibration Options",
           {"Camera Pivot Offset", "Roll Pivot Offset", "Tilt Pivot Offset", "Pan Pivot Offset",
            "Calibrate Pan Offset", "Calibrate Tilt Offset", "Crane Calibration Reset", "Crane Calibration Save",
            "Crane Calibration Load", "Stabilize Crane", "Stabilize Crane Debug Display"});
    folder("Streaming Stats", {"Clear Stats", "Total Chars Read", "Total Check Sum Errors", "Total Missed Syncs",
                               "Complete Packets", "Lost Packets", "Packet Has TimeCode", "Data Is Calibrated"});
    folder("Packet Details", {"Packet Frame Number", "Packet Time Code", "Packet Sync Delay", "Packet Sync Count",
                              "Device Sync Count"});
}

// ---- Pivot offsets mirror into the rig ----------------------------------------

namespace {

void StorePivot(FBPropertyVector3d& property, double* rigPivot, const FBVector3d& v) {
    property.SetPropertyValue(v);
    for (int i = 0; i < 3; ++i) rigPivot[i] = v[i];
}

void SetRollPivotOffset(HIObject o, FBVector3d v) {
    StorePivot(Device(o).RollPivotOffset, Device(o).Rig().rollPivot, v);
}
void SetTiltPivotOffset(HIObject o, FBVector3d v) {
    StorePivot(Device(o).TiltPivotOffset, Device(o).Rig().tiltPivot, v);
}
void SetPanPivotOffset(HIObject o, FBVector3d v) {
    StorePivot(Device(o).PanPivotOffset, Device(o).Rig().panPivot, v);
}

}  // namespace
