// Takes: the transport watch's four events, the rebuild of the camera's
// curves from the recorded packets, and the auto save of a take as an FBX
// scene of the camera and a CGI take file of its packets.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "hud_message_queue.h"
#include "pose_axes.h"
#include "take_files.h"
#include "verimast/cgi_take.h"
#include "verimast/file_names.h"
#include "verimast/take_clock.h"
#include "verimast/timecode.h"
#include "verimast_solver.h"

using namespace ORSDK2015;
using namespace NVerimast;

namespace {

constexpr int kCacheCurveCount = 24;
// First temporary curve of each camera channel; vectors take the next ones too.
constexpr int kCurveOf[kCameraNodeCount] = {
    /*translation*/ 1, /*rotation*/ 5, /*field of view*/ 8, /*zoom*/ 9,           /*focus*/ 10,
    /*iris*/ 11,       /*track*/ 12,   /*time code*/ 14,    /*packet number*/ 18,
};

// A sample older than this belongs to a stream that has stopped: a take does
// not take its name from it.
constexpr double kCurrentSampleAge = 1.0;

// Why saving into this folder cannot work, or empty when the folder is there.
std::string FolderProblem(const std::string& folder) {
    if (folder.empty()) return "\"Storage Path\" is empty";
    const NVerimast::EPathKind kind = NVerimast::KindOf(folder);
    if (kind == NVerimast::EPathKind::kMissing) return "the folder " + folder + " does not exist";
    if (kind != NVerimast::EPathKind::kFolder) return folder + " is not a folder";
    return {};
}

void ReportSaved(const char* what, const std::string& path) {
    std::string text = std::string(what) + " Saved - " + path;
    PostHudMessage(text.c_str());
}

void ReportSaveFailure(const char* what, const std::string& path, const std::string& reason) {
    std::string text = std::string(what) + " Save FAILED - " + path + " (" + reason + ")";
    PostHudMessage(text.c_str());
    FBTrace("Verimast: %s\n", text.c_str());
}

}  // namespace

void VerimastSolver::OnRecordStateChanged(ERecordEvent event) {
    switch (event) {
        case ERecordEvent::kArmed:
            m_state.recordArmed = true;
            // Presets and tracks shape the crane being keyed: fixed for the take.
            CameraCranePresets.ModifyPropertyFlag(kFBPropertyFlagLocked, true);
            AmountOfTracks.ModifyPropertyFlag(kFBPropertyFlagLocked, true);
            break;
        case ERecordEvent::kDisarmed:
            if (m_state.recordingActive) EndTake();
            CameraCranePresets.ModifyPropertyFlag(kFBPropertyFlagLocked, false);
            AmountOfTracks.ModifyPropertyFlag(kFBPropertyFlagLocked, false);
            m_state.recordArmed = false;
            break;
        case ERecordEvent::kStarted:
            if (!m_state.recordArmed) break;
            m_state.recordingActive = true;
            m_state.takeStartFromFirstPacket =
                !m_state.haveSample || m_state.evaluationTime - m_state.lastSampleAt > kCurrentSampleAge;
            m_state.takeStartWord = m_state.takeStartFromFirstPacket ? 0 : FrameWordOf(m_state.lastSample);
            m_state.takeClock = STakeClock();
            m_state.recordStart = FBTime::Zero;
            m_state.recordOffset.SetFrame(FBSystem::TheOne().LocalTime.GetData().GetFrame(kFBTimeModeDefault),
                                          kFBTimeModeDefault);
            m_state.takeHostStart = m_state.takeHostEnd = FBSystem::TheOne().LocalTime.GetData();
            m_state.craneTakeKeys.clear();
            m_state.craneTakeKeys.reserve(4096);
            BeginTake();
            break;
        case ERecordEvent::kStopped:
            if (m_state.recordingActive) EndTake();
            break;
    }
}

void VerimastSolver::BeginTake() {
    // Packets before the take belong to the packet log only.
    LogPackets();
    m_link.StartDataRecording();
    m_state.takeHeld = true;
    m_state.takePackets = -1;
    m_state.packetsLogged = 0;
}

void VerimastSolver::EndTake() {
    m_state.recordingActive = false;
    m_state.takePackets = m_link.GetNumberOfRecordedPackets();
    // The packet log goes on needing the link's recording; the take keeps its count.
    if (!m_packetLog) m_link.StopDataRecording();
    FBSystem::TheOne().OnUIIdle.Add(this, static_cast<FBCallback>(&VerimastSolver::AutoSaveJob));
}

int VerimastSolver::TakePacketCount() const {
    if (!m_state.takeHeld) return 0;
    return m_state.takePackets >= 0 ? m_state.takePackets : m_link.GetNumberOfRecordedPackets();
}

uint32_t VerimastSolver::RecordedFrameWord(int k) const {
    return LoadWireWord(static_cast<const uint8_t*>(m_link.GetRawPacketData(k)) + kWireFrame);
}

// At the take's end the take clock places every packet of it, from all of
// them; the take's start and name are the clock's too.
void VerimastSolver::ClockTakeRecords() {
    const int n = TakePacketCount();
    std::vector<const uint8_t*> records(size_t(n > 0 ? n : 0));
    for (int k = 0; k < n; ++k) records[size_t(k)] = static_cast<const uint8_t*>(m_link.GetRawPacketData(k));
    STakeClockSettings settings;
    settings.cameraRate = CameraFrameRate.GetData();
    settings.timeCodeRate = UseTimeCodeFrameRate.GetData();
    if (m_state.streamTimeCodeRate.Known()) settings.streamFramesPerSecond = uint32_t(std::lround(m_link.GetTimeCodeRate()));
    m_state.takeClock = ClockTake(records.data(), records.size(), settings, !m_state.takeStartFromFirstPacket,
                                  m_state.takeStartWord);
    if (m_state.takeStartFromFirstPacket && n > 0) m_state.takeStartWord = RecordedFrameWord(int(m_state.takeClock.firstKeyed));
    m_state.recordStart = HostKeyTime(m_state.takeClock, m_state.takeClock.start);
    if (m_state.takeClock.standsStill) {
        const char* text = "time code stands still: keys at the packet rate";
        PostHudMessage(text);
        FBTrace("Verimast: %s\n", text);
    }
}

// A placeholder, far from any time the host keys, for the crane's key of the
// take's newest packet; SettleCraneTakeKeys moves it to that packet's key.
FBTime VerimastSolver::CraneTakeKeyTime() {
    static constexpr std::int64_t kPlaceholders = -(std::int64_t(1) << 60);
    const int record = TakePacketCount() - 1;
    const FBTime t(kPlaceholders + record);
    m_state.craneTakeKeys.push_back({t, record});
    return t;
}

// The take's crane keys go to their packets' keys, where the camera's keys
// of the same packets lie (shifted alike with relative time); the host's own
// keys of the take, at its evaluation times, give way.
void VerimastSolver::SettleCraneTakeKeys() {
    std::vector<DeviceState::CraneTakeKey>& ours = m_state.craneTakeKeys;
    if (ours.empty()) return;
    std::sort(ours.begin(), ours.end(), [](const DeviceState::CraneTakeKey& a, const DeviceState::CraneTakeKey& b) {
        return a.placeholder < b.placeholder;
    });
    const STakeClock& clock = m_state.takeClock;
    const FBTime shift = RecordRelativeTime.GetData() ? m_state.recordOffset - m_state.recordStart : FBTime::Zero;
    const FBTime from = m_state.takeHostStart, to = m_state.takeHostEnd;
    auto settle = [&](FBFCurve* curve) {
        if (!curve) return;
        FBFCurve kept;
        kept.EditBegin(curve->KeyGetCount());
        for (int k = 0; k < curve->KeyGetCount(); ++k) {
            const FBFCurveKey* key = curve->KeyGet(k);
            const auto it = std::lower_bound(
                ours.begin(), ours.end(), key->time,
                [](const DeviceState::CraneTakeKey& a, const FBTime& t) { return a.placeholder < t; });
            if (it != ours.end() && it->placeholder == key->time) {
                if (it->record >= 0 && size_t(it->record) < clock.keys.size())
                    kept.KeyAdd(HostKeyTime(clock, clock.keys[size_t(it->record)]) + shift, key->value,
                                key->interpolation, key->tangentMode);
                continue;
            }
            if (key->time >= from && key->time <= to) continue;  // the host's own key of the take
            kept.KeyAdd(key->time, key->value, key->interpolation, key->tangentMode);
        }
        kept.EditEnd(curve->KeyGetCount());
        curve->KeyReplaceBy(kept, FBTime::MinusInfinity, FBTime::Infinity, true, true);
    };
    for (FBAnimationNode* node : m_state.craneNodes) {
        FBAnimationNode* record = node ? node->GetAnimationToRecord() : nullptr;
        if (!record) continue;
        settle(record->FCurve);
        for (int i = 0; i < record->Nodes.GetCount(); ++i) settle(record->Nodes[i]->FCurve);
    }
    ours.clear();
}

// Keys in time order build every curve in one pass; the whole time line is
// then replaced, so the transport's live keys of the take give way to one key
// per recorded packet.
void VerimastSolver::KeysFromCache() {
    const int n = TakePacketCount();
    if (!m_state.streamCamera || n <= 0) return;
    std::array<FBFCurve, kCacheCurveCount> curves;
    for (FBFCurve& c : curves) c.EditBegin(n);
    const double rate = CameraFrameRate.GetData();
    const bool packed = UsePackedRawData.GetData();
    const FBTime shift = RecordRelativeTime.GetData() ? m_state.recordOffset - m_state.recordStart : FBTime::Zero;
    const STakeClock& clock = m_state.takeClock;
    const DeviceState& st = m_state;
    SVerimast_Packet s;
    for (int k = 0; k < n && size_t(k) < clock.keys.size(); ++k) {
        // A packet that came twice is keyed once.
        if (clock.keys[size_t(k)].state != ETakeKeyState::kKeyed) continue;
        UnPackData(s, rate, m_link.GetRawPacketData(k), packed, true);
        if (st.rightHanded) SwapToRightHanded(s.position);
        MultiplyRotation(s.rotation, st.multRotation);
        const FBTime t = HostKeyTime(clock, clock.keys[size_t(k)]) + shift;
        double focus = 0, zoom = 0, iris = 0;
        ComputeFocusd(focus, s.focus, st.focusRange[0], st.focusRange[1]);
        focus *= st.focusScale;
        ComputeZoomd(zoom, s.zoom, st.zoomRange[0], st.zoomRange[1]);
        ComputeIrisd(iris, s.iris, st.irisRange[0], st.irisRange[1]);
        const double fieldOfView = ComputeHorizontalFOVd(st.sensorWidthInches, st.sensorAspect, zoom);
        auto key = [&](ECameraNode node, std::initializer_list<double> values) {
            if (!st.nodes[node]) return;
            int slot = kCurveOf[node];
            for (double v : values) curves[size_t(slot++)].KeyAdd(t, v, kFBInterpolationConstant, kFBTangentModeAuto);
        };
        key(kNodeTranslation, {s.position[0], s.position[1], s.position[2]});
        key(kNodeRotation, {s.rotation[0], s.rotation[1], s.rotation[2]});
        key(kNodeFieldOfView, {fieldOfView});
        key(kNodeZoom, {zoom});
        key(kNodeFocus, {focus});
        key(kNodeIris, {iris});
        key(kNodeTrackPosition, {s.trackPosition});
        key(kNodeTimeCode, {double(s.hours), double(s.minutes), double(s.seconds), double(s.frames)});
        key(kNodePacketNumber, {s.packetNumber});
    }
    for (FBFCurve& c : curves) c.EditEnd(-1);

    for (int node = 0; node < kCameraNodeCount; ++node) {
        FBAnimationNode* in = m_state.nodes[node];
        FBProperty* target = in ? in->GetTarget() : nullptr;
        if (!target) continue;
        if (!target->IsAnimated() && target->IsAnimatable()) target->SetAnimated(true);
        FBAnimationNode* animation = in->GetAnimationToRecord();
        if (!animation) continue;
        const int first = kCurveOf[node];
        if (animation->FCurve) {
            animation->FCurve->KeyReplaceBy(curves[size_t(first)], FBTime::MinusInfinity, FBTime::Infinity, true, true);
            continue;
        }
        for (int i = 0; i < animation->Nodes.GetCount() && first + i < kCacheCurveCount; ++i)
            if (FBFCurve* curve = animation->Nodes[i]->FCurve)
                curve->KeyReplaceBy(curves[size_t(first + i)], FBTime::MinusInfinity, FBTime::Infinity, true, true);
    }
}

void VerimastSolver::AutoSaveJob(HISender, HKEvent) {
    // A take is saved once record mode is off; until then the job stays queued.
    if (FBPlayerControl::TheOne().IsRecording.GetData()) return;
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::AutoSaveJob));
    // The crane's keys of the take go to their packets' times, saved or not.
    ClockTakeRecords();
    SettleCraneTakeKeys();
    if (!Active.GetData() && !m_state.offForLostLink) return;
    if (RecordPacketsFromCache.GetData()) KeysFromCache();
    if (!AutoSave.GetData() || !m_state.streamCamera) return;

    // Named as the crane's time code was sent: in the mode that counts like it.
    const STakeClock& clock = m_state.takeClock;
    const FBTimeMode clockMode = TakeClockMode(clock);
    const bool namedByTimeCode = UseTimeCodeFrameRate.GetData() && clock.timeCode && clockMode != kFBTimeModeDefault;
    const FBTimeMode mode = namedByTimeCode ? clockMode : TakeTimeMode(CameraFrameRate.GetData());
    const std::string folder = StoragePath.GetData().str();
    std::string problem = FolderProblem(folder);
    if (problem.empty() && TakePacketCount() <= 0) problem = "no packets were recorded";
    struct TakeFile {
        const char* what;
        const char* extension;
        std::string (VerimastSolver::*save)(const std::string& path);
    };
    static const TakeFile kFiles[] = {{"FBX Camera", ".fbx", &VerimastSolver::SaveCameraScene},
                                      {"Doroza CGI", ".cgi", &VerimastSolver::SaveTakeCgi}};
    // The start's own time code, also where it lies on the day before the take's first packet.
    FBTime named = m_state.recordStart;
    if (mode != kFBTimeModeDefault && (namedByTimeCode || !clock.timeCode)) {
        const STimeCode& tc = clock.startTimeCode;
        named.SetTime(int(tc.hours), int(tc.minutes), int(tc.seconds), int(tc.frames), 0, mode);
    }
    const std::string base = TakeFileName(named, mode, "");
    std::string paths[2];
    for (int i = 0; i < 2; ++i) {
        paths[i] = base + kFiles[i].extension;
        if (!JoinStoragePath(folder, base + kFiles[i].extension, paths[i]) && problem.empty())
            problem = "\"Storage Path\" is empty";
    }
    // Never over an earlier take, this device's or another's: both files of
    // the take get one free name, reserved before either is written.
    std::string reserveProblem;
    if (problem.empty() &&
        !ReserveTakeFiles(folder, base, kFiles[0].extension, kFiles[1].extension, paths, reserveProblem))
        problem = reserveProblem;
    // Both files or neither: a path the longer temporary name does not fit
    // (the CGI writer's; the scene's is shorter) fails both before either is written.
    for (int i = 0; i < 2 && problem.empty(); ++i) {
        problem = LongPathProblem(paths[i], kCgiTemporarySuffixLength);
        if (!problem.empty())
            for (const std::string& reserved : paths) ReleaseTakeFile(reserved);
    }
    for (int i = 0; i < 2; ++i) {
        const TakeFile& file = kFiles[i];
        if (!problem.empty()) {
            ReportSaveFailure(file.what, paths[i], problem);
            continue;
        }
        const std::string why = (this->*file.save)(paths[i]);
        if (why.empty()) {
            ReportSaved(file.what, paths[i]);
        } else {
            ReleaseTakeFile(paths[i]);
            ReportSaveFailure(file.what, paths[i], why);
        }
    }
}

// The bound camera and its "Root" alone, selected for the save; the user's
// selection comes back afterwards.
std::string VerimastSolver::SaveCameraScene(const std::string& path) {
    FBModelList* selection = FBCreateModelList();
    FBGetSelectedModels(*selection);
    for (int i = 0; i < selection->GetCount(); ++i)
        if (FBModel* m = selection->GetAt(i)) m->Selected = false;
    FBCamera* camera = BoundCamera();
    FBModel* parent = camera ? static_cast<FBModel*>(camera->Parent) : nullptr;
    if (camera) camera->Selected = true;
    if (parent) parent->Selected = true;

    FBFbxOptions options(false);
    options.SaveSelectedModelsOnly = true;
    options.Models = kFBElementActionSave;
    options.Cameras = kFBElementActionSave;
    options.Takes = kFBElementActionSave;
    const bool saved = FBApplication::TheOne().FileSave(path.c_str(), &options);

    if (camera) camera->Selected = false;
    if (parent) parent->Selected = false;
    for (int i = 0; i < selection->GetCount(); ++i)
        if (FBModel* m = selection->GetAt(i)) m->Selected = true;
    FBDestroyModelList(selection);
    return saved ? std::string() : "the host could not write the scene file";
}

std::string VerimastSolver::SaveTakeCgi(const std::string& path) {
    const int n = TakePacketCount();
    if (n <= 0) return "no packets were recorded";
    // The take's own packets (the packet log may have kept the link recording
    // past its end), in the runs the link holds them in, written here so a
    // failure says what the system said.
    std::vector<CgiSpan> runs;
    for (int k = 0; k < n; ++k) {
        const auto* record = static_cast<const CgiRecord*>(m_link.GetRawPacketData(k));
        if (!runs.empty() && runs.back().records + runs.back().count == record)
            ++runs.back().count;
        else
            runs.push_back({record, 1});
    }
    int systemError = 0;
    const ECgiWriteError error = WriteCgiTake(path.c_str(), runs.data(), runs.size(), ECgiForm::kBinary, systemError);
    if (error != ECgiWriteError::kNone) {
        const std::string why = systemError ? std::strerror(systemError) : "the file could not be written";
        return (error == ECgiWriteError::kOpen ? "cannot open: " : "cannot write: ") + why;
    }
    // Saved: the link's recording is the packet log's again.
    m_state.takeHeld = false;
    if (m_packetLog) {
        LogPackets();
        m_link.StartDataRecording();
        m_state.packetsLogged = 0;
    }
    return {};
}
