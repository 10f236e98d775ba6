// The device as a constraint: its animation nodes and the evaluation that
// turns the newest crane sample into camera channels.
#include <cmath>
#include <cstdio>
#include <vector>

#include "hud_message_queue.h"
#include "pose_axes.h"
#include "verimast/take_clock.h"
#include "verimast_solver.h"

using namespace ORSDK2015;
using namespace NVerimast;

namespace {

// Describes a camera channel that is reached by property name. SetupNodes creates the property
// when the camera lacks it.
struct NamedChannel {
    ECameraNode node;
    const char* name;
    // True asks for a property of four numbers, as "TimeCode" holds hours, minutes, seconds and
    // frames.
    bool vector4;
};
const NamedChannel kNamedChannels[] = {
    {kNodeZoom, "Zoom", false},        {kNodeFocus, "Specific Distance", false},
    {kNodeIris, "Iris", false},        {kNodeTrackPosition, "TrackPos", false},
    {kNodeTimeCode, "TimeCode", true}, {kNodePacketNumber, "Packet Number", false},
};

// A crane silent this long (a break on set, a cable out) is said on the HUD.
constexpr double kSilenceNotice_s = 2.0;

// Crane joints are keyed while plotting, or while a take records live.
bool KeysCraneNow(FBPlayerControl& player, bool recordMode, const FBEvaluateInfo* info) {
    // Plotting is enough even with record mode off; record mode counts while the transport is not
    // stopped. Without evaluation info there is no time to key at, so the answer is false.
    return info && (player.IsPlotting.GetData() || (!info->IsStop() && recordMode));
}

}  // namespace

// Creates the animation nodes that the evaluation writes to. Camera nodes exist when streaming is
// on and a camera is in the reference group; crane nodes follow independently.
void VerimastSolver::SetupNodes() {
    // Taken from the reference group, not from the Camera slot, so a camera still waiting for
    // BindCameraJob gets no nodes yet.
    FBCamera* camera = m_state.streamCamera ? static_cast<FBCamera*>(ReferenceGet(m_state.cameraGroup, 0)) : nullptr;
    if (camera && camera->Is(FBCamera::TypeInfo)) {
        m_state.nodes[kNodeTranslation] =
            AnimationNodeInCreate(kFirstNodeId + kNodeTranslation, camera, "Lcl Translation");
        m_state.nodes[kNodeRotation] = AnimationNodeInCreate(kFirstNodeId + kNodeRotation, camera, "Lcl Rotation");
        m_state.nodes[kNodeFieldOfView] = AnimationNodeInCreate(kFirstNodeId + kNodeFieldOfView, &camera->FieldOfView);
        for (const NamedChannel& c : kNamedChannels) {
            FBProperty* p = camera->PropertyList.Find(c.name);
            if (!p) {
                p = c.vector4 ? camera->PropertyCreate(c.name, kFBPT_Vector4D, "Vector4D", true, false)
                              : camera->PropertyCreate(c.name, kFBPT_double, "Number", true, false);
                if (p) p->SetAnimated(true);
            }
            // The id depends on the channel's fixed place in ECameraNode, so a property that could
            // not be created does not shift the others.
            m_state.nodes[c.node] = p ? AnimationNodeInCreate(kFirstNodeId + c.node, p) : nullptr;
            // RemoveNodes later recognises the property by this registration.
            if (p) PropertyAddReferenceProperty(p);
        }
    }
    // Crane ids start after the whole camera block, or at kFirstNodeId when no camera nodes were
    // made.
    SetupCraneNodes(camera && camera->Is(FBCamera::TypeInfo) ? kFirstNodeId + kCameraNodeCount : kFirstNodeId);
}

void VerimastSolver::RemoveNodes() {
    for (auto& n : m_state.nodes) n = nullptr;
    for (auto& n : m_state.craneNodes) n = nullptr;
    // Collected first and removed afterwards, because removing while walking PropertyList would
    // shift the entries still to be visited.
    std::vector<FBProperty*> references;
    for (int i = 0; i < PropertyList.GetCount(); ++i)
        if (PropertyList[i]->IsReferenceProperty()) references.push_back(PropertyList[i]);
    for (FBProperty* p : references) PropertyRemove(p);
}

int VerimastSolver::FetchSample(SVerimast_Packet& s) {
    uint64_t count = 0;
    int n = m_link.FetchDataPacket(s, 0, count, UsePackedRawData.GetData());
    if (n <= 0) return n;
    ConvertSample(s);
    LogPackets();
    return n;
}

// A decoded sample into the camera's channels, as the link's readers give
// the newest one: scaled and swapped position, lens values in their ranges,
// the field of view, the raw angles with the pan negated.
void VerimastSolver::ConvertSample(SVerimast_Packet& s) const {
    const float scale = m_state.spaceScale;
    const float p[3] = {s.position[0], s.position[1], s.position[2]};
    s.position[0] = p[0] * scale;
    s.position[1] = (m_state.rightHanded ? p[2] : p[1]) * scale;
    s.position[2] = m_state.rightHanded ? -(p[1] * scale) : p[2] * scale;
    MultiplyRotation(s.rotation, m_state.multRotation);
    float f = 0, z = 0, i = 0;
    ComputeFocusf(f, s.focus, float(m_state.focusRange[0]), float(m_state.focusRange[1]));
    ComputeZoomf(z, s.zoom, float(m_state.zoomRange[0]), float(m_state.zoomRange[1]));
    ComputeIrisf(i, s.iris, float(m_state.irisRange[0]), float(m_state.irisRange[1]));
    s.trackPosition *= m_state.spaceScale;
    s.zoom = z;
    s.iris = i;
    s.focus = float(m_state.focusScale * f);
    s.fieldOfView = float(ComputeHorizontalFOVd(m_state.sensorWidthInches, m_state.sensorAspect, z));
    s.rawPan = -s.rawPan;
}

// Every packet of the fetch is held for the delay, at its own time: a burst
// of packets in one evaluation leaves each of them to be shown.
void VerimastSolver::HoldForDelay(const SVerimast_Packet& newest, int packets, double now) {
    const uint32_t fps = m_state.streamTimeCodeRate.Known() ? m_state.streamTimeCodeRate.FramesPerSecond() : 0;
    const uint32_t ntscBase = NtscBaseRate(CameraFrameRate.GetData());
    const bool ntsc = ntscBase != 0 && fps == ntscBase;
    const int held = m_link.GetFetchedPacketCount();
    const bool packed = UsePackedRawData.GetData();
    for (int k = 0; k + 1 < held; ++k) {
        SVerimast_Packet older = newest;
        UnPackData(older, m_link.GetHardwareRate(), m_link.GetFetchedPacket(k), packed, true);
        ConvertSample(older);
        double timeCode = 0;
        // Packets the transport's cache no longer held came before the first it did.
        const int with = k == 0 ? packets - held + 1 : 1;
        const bool timed = m_liveTimes.Next(older, with > 0 ? with : 1, fps, ntsc, timeCode);
        m_delay.Push(older, now, timed, timeCode);
    }
    double timeCode = 0;
    const bool timed = m_liveTimes.Next(newest, held > 1 ? 1 : packets, fps, ntsc, timeCode);
    m_delay.Push(newest, now, timed, timeCode);
}

const SVerimast_Packet* VerimastSolver::ShownSample() const {
    if (!m_state.haveSample) return nullptr;
    const int frames = TrackingDelay.GetData();
    if (frames <= 0) return &m_state.lastSample;
    // Frames of the camera, held back by the packets' own times.
    const double rate = CameraFrameRate.GetData();
    return m_delay.Delayed(rate > 0.0 ? double(frames) / rate : 0.0);
}

// The player's record and play buttons, as the take's events.
void VerimastSolver::FollowPlayer(bool recordMode, bool playing) {
    if (recordMode != m_state.previousRecordMode) {
        m_state.previousRecordMode = recordMode;
        OnRecordStateChanged(recordMode ? ERecordEvent::kArmed : ERecordEvent::kDisarmed);
    }
    if (playing != m_state.previousPlaying) {
        m_state.previousPlaying = playing;
        OnRecordStateChanged(playing ? ERecordEvent::kStarted : ERecordEvent::kStopped);
    }
}

// The newest samples in, and the crane driven by them or by the camera.
void VerimastSolver::EvaluateStream(FBPlayerControl& player, bool recordMode, FBEvaluateInfo* info, double now) {
    if (m_state.streamCamera) {
        SVerimast_Packet s;
        int n = FetchSample(s);
        WatchCraneSilence(now, n);
        if (n > 0) {
            for (int k = 0; k < n; ++k)
                m_state.sampleCounter = m_state.sampleCounter == 4294967294u ? 0 : m_state.sampleCounter + 1;
            m_state.lastSample = s;
            m_state.haveSample = true;
            m_state.lastSampleAt = now;
            m_state.streamTimeCodeRate.Add(FrameWordOf(s));
            HoldForDelay(s, n, now);
        }
        if (m_state.craneSelected && n >= 1) {
            // Keys are the take's: they follow the newest sample, as the take's camera keys do.
            const bool keys = KeysCraneNow(player, recordMode, info);
            const SVerimast_Packet* shown = keys ? &s : ShownSample();
            if (shown) DriveCraneLive(*shown, info);
            if (keys) {
                // A take's live keys carry their packet's time; plotting walks the host's.
                const bool takeKey = m_state.recordingActive && !player.IsPlotting.GetData();
                KeyCraneJoints(takeKey ? CraneTakeKeyTime() : info->GetLocalTime());
            }
        }
    } else if (m_state.craneSelected && m_state.cameraHandle.Ok()) {
        DriveCraneFromCamera(info);
        if (KeysCraneNow(player, recordMode, info)) KeyCraneJoints(info->GetLocalTime());
    }
}

void VerimastSolver::CopyLinkStatus() {
    m_state.statusCopy = m_link.GetDataReceptionStatus();
    m_state.lostPackets = m_link.GetPacketSequenceStatus().lost;
    m_state.linkFlags[kFlagCameraOn] = m_link.GetCameraOn();
    m_state.linkFlags[kFlagRunning] = m_link.GetRunning();
    m_state.linkFlags[kFlagTimeCode] = m_link.HasTimeCode();
    m_state.linkFlags[kFlagZoomCalibrated] = m_link.IsZoomCalibrated();
    m_state.linkFlags[kFlagFocusCalibrated] = m_link.IsFocusCalibrated();
    m_state.linkFlags[kFlagIrisCalibrated] = m_link.IsIrisCalibrated();
}

// The shown sample onto the camera's nodes; nothing while none is shown.
void VerimastSolver::WriteCameraNodes(const SVerimast_Packet* shown, FBEvaluateInfo* info) {
    const SVerimast_Packet& last = shown ? *shown : m_state.lastSample;
    auto write = [&](ECameraNode node, std::initializer_list<double> values) {
        if (!shown) return;
        if (FBAnimationNode* a = m_state.nodes[node]) {
            double v[4] = {};
            int i = 0;
            for (double x : values) v[i++] = x;
            a->WriteData(v, info);
        }
    };
    write(kNodeTranslation, {last.position[0], last.position[1], last.position[2]});
    write(kNodeRotation, {last.rotation[0], last.rotation[1], last.rotation[2]});
    write(kNodeZoom, {last.zoom});
    write(kNodeFocus, {last.focus});
    write(kNodeIris, {last.iris});
    write(kNodeTrackPosition, {last.trackPosition});
    write(kNodeFieldOfView, {last.fieldOfView});
    write(kNodePacketNumber, {last.packetNumber});
    write(kNodeTimeCode, {double(last.hours), double(last.minutes), double(last.seconds), double(last.frames)});
}

// Samples a second over windows of a second and more.
void VerimastSolver::MeasureSampleRate(double now) {
    if (m_state.rateWindowStart == 0.0) {
        m_state.rateWindowStart = now;
        m_state.rateWindowCount = m_state.sampleCounter;
        if (m_state.sampleCounter != 0) m_state.measuredRate = CameraFrameRate.GetData();
    }
    double elapsed = now - m_state.rateWindowStart;
    if (elapsed > 1.0) {
        m_state.measuredRate = double(uint32_t(m_state.sampleCounter - m_state.rateWindowCount)) / elapsed;
        m_state.rateWindowStart = now;
        m_state.rateWindowCount = m_state.sampleCounter;
    }
}

bool VerimastSolver::AnimationNodeNotify(FBAnimationNode*, FBEvaluateInfo* info, FBConstraintInfo*) {
    FBPlayerControl& player = FBPlayerControl::TheOne();
    bool recordMode = player.IsRecording.GetData();
    bool playing = player.IsPlaying.GetData();
    const double now = info ? info->GetSystemTime().GetSecondDouble() : 0.0;
    m_state.evaluationTime = now;
    FollowPlayer(recordMode, playing);

    if (m_state.recordingActive && info) m_state.takeHostEnd = info->GetLocalTime();
    EvaluateStream(player, recordMode, info, now);
    CollectCalibrationPosition(info);

    CopyLinkStatus();
    WriteCameraNodes(ShownSample(), info);
    WriteCraneJoints(info);
    AnimationNodesOutDisableIfNotWritten(info);
    MeasureSampleRate(now);

    m_state.timeCodeRate = m_link.GetTimeCodeRate();
    if (m_state.rateCheckArmed && m_state.timeCodeRate > CameraFrameRate.GetData()) {
        PostHudMessage("Packet Frame Rate is higher then Camera Frame Rate!");
        m_state.rateCheckArmed = false;
    }
    WatchSerialCable(now);
    return true;
}

// The live camera holds still while the crane sends nothing: the HUD says so
// once the silence lasts, and says again when the packets come back.
void VerimastSolver::WatchCraneSilence(double now, int fetched) {
    // Data must have come before it can stop; off line, none is expected.
    if (!m_state.haveSample || !Live.GetData()) return;
    const double silence = now - m_state.lastSampleAt;
    char text[96];
    if (fetched > 0) {
        if (!m_state.silenceNoticed) return;
        m_state.silenceNoticed = false;
        std::snprintf(text, sizeof text, "Data from the crane again after %.0f s", silence);
        PostHudMessage(text);
        return;
    }
    if (m_state.silenceNoticed || !(silence >= kSilenceNotice_s)) return;
    m_state.silenceNoticed = true;
    std::snprintf(text, sizeof text, "No data from the crane for %.0f s", kSilenceNotice_s);
    PostHudMessage(text);
}

// A serial line that stays silent after going live, or hangs up, most often
// means the cable: ask once per activation, from the idle loop rather than
// mid-evaluation.
void VerimastSolver::WatchSerialCable(double now) {
    if (!Live.GetData() || UseUDPCommunication.GetData() || m_state.cableQuestionAsked) return;
    // 0.0 means no deadline yet. The first evaluation after going live sets it, so with now at
    // 10.0 the line has until 12.0 to deliver something.
    if (m_state.cableCheckDeadline == 0.0) {
        m_state.cableCheckDeadline = now + 2.0;
        return;
    }
    // The link latches error 2 when the line hangs up under it (adapter pulled).
    const bool lineLost = !m_link.IsReady() && m_link.GetLastError() == 2;
    // Either no character was read in that time, or the line has failed since.
    if (now > m_state.cableCheckDeadline && (m_state.statusCopy.totalCharsRead == 0 || lineLost)) {
        // Set before the job is queued, so evaluations that run before the idle loop do not queue
        // it again. OnActiveChanged clears it on the next activation.
        m_state.cableQuestionAsked = true;
        FBSystem::TheOne().OnUIIdle.Add(this, static_cast<FBCallback>(&VerimastSolver::CableQuestionJob));
    }
}

void VerimastSolver::CableQuestionJob(HISender, HKEvent) {
    // Unhooked before the message box opens, so the question is not put again on a later idle
    // pass.
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::CableQuestionJob));
    const char* question = "Is Data Cabel Connected? Do you want to try again ?";
    // 1 is the first button, "Yes". The reconnect switches Active off and on, which also allows
    // the question again if the line stays silent.
    if (FBMessageBox("Verimast Tracker", question, "Yes", "No") == 1) {
        QueueReconnect();
    } else {
        PostHudMessage(question);
        // On "No" a running take is ended with the packets it has, and Active goes off.
        SwitchOffForLostLink();
    }
}
