#include "verimast_camera_import.h"


#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "take_records.h"
#include "verimast/cgi_take.h"
#include "verimast/file_names.h"
#include "verimast/take_clock.h"
#include "verimast/timecode.h"
#include "verimast/wire_format.h"

using namespace ORSDK2015;
using namespace NVerimast;

namespace {

void TraceError(const char* text) { FBTrace("[ERROR: Verimast Importer] - %s\n", text); }

// "1 record" / "3 records".
std::string Count(size_t n, const char* thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

void TraceNote(const std::string& text) { FBTrace("Verimast Importer: %s\n", text.c_str()); }

// Why a file is not read as a take before any byte of it is: only a regular
// file has a size that bounds its reading (a device or a pipe need not end).
std::string NotAFileProblem(const char* fileName) {
    const NVerimast::EPathKind kind = NVerimast::KindOf(fileName);
    if (kind == NVerimast::EPathKind::kMissing) return {};  // the reader says why it cannot open it
    if (kind != NVerimast::EPathKind::kRegular) return std::string(fileName) + " is not a regular file";
    return {};
}

// The take clock of the records keyed: the time codes at the rate they
// count, which the take tells once a second turns over in it; a shorter take
// is read at the scene's rate, and so are frame numbers.
STakeClock ImportClock(const std::vector<const uint8_t*>& records) {
    STakeClockSettings settings;
    settings.cameraRate = FBTime::FramesPerSecond(kFBTimeModeDefault);
    settings.timeCodeRate = true;
    STakeClock clock = ClockTake(records.data(), records.size(), settings);
    if (clock.timeCode && !clock.rateFromTake) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the take is too short to tell its time code's rate; it is read at the scene's %g fps",
                      settings.cameraRate);
        TraceNote(text);
    }
    if (clock.standsStill) TraceNote("time code stands still: keys at the packet rate");
    if (clock.duplicates) TraceNote(Count(clock.duplicates, "repeated record") + " keyed once");
    return clock;
}

FBTime KeyTime(const STakeClock& clock, const STakeKey& key) {
    return FBTime(KeyUnits(clock, key, FBTime::kTicksPerSecond));
}

void KeyNode(FBAnimationNode* node, const FBTime& t, const double* values) {
    if (node) node->KeyAdd(t, values, kFBInterpolationConstant, kFBTangentModeAuto);
}

}  // namespace

bool VerimastCameraImport::FBCreate() {
    Type = kFBMenuItemFileImport;
    Extension = "*.cgi";
    Label = "Verimast Importer";
    Description = "Verimast Camera Importer (*.CGI)";
    return true;
}

double VerimastCameraImport::KeyRecord(FBCamera& camera, const uint8_t* record, const FBTime& t) {
    const RecordPose pose = PoseOf(record);
    KeyNode(camera.Translation.GetAnimationNode(), t, pose.translation);
    KeyNode(camera.Rotation.GetAnimationNode(), t, pose.rotation);

    // Lens values as the record holds them: no lens conversion.
    struct Channel {
        const char* name;
        int offset;
    };
    static const Channel kChannels[] = {
        {"zoom", kWireZoom}, {"focus", kWireFocus}, {"iris", kWireIris}, {"trackPos", kWireTrack}};
    for (const Channel& c : kChannels) {
        FBProperty* p = camera.PropertyList.Find(c.name);
        if (!p) {
            p = camera.PropertyCreate(c.name, kFBPT_double, "Number", true, false);
            if (p) p->SetAnimated(true);
        }
        const double value = RecordFloat(record, c.offset);
        if (p) KeyNode(p->GetAnimationNode(), t, &value);
    }
    return t.GetSecondDouble();
}

bool VerimastCameraImport::ImportTake(const char* fileName) {
    auto* camera = new FBCamera("Verimast:Imported Camera");
    camera->FBCreate();
    camera->Show = true;
    camera->Translation.SetAnimated(true);
    camera->Rotation.SetAnimated(true);
    camera->RotationActive = true;
    camera->RotationOrder = kFBEulerZXY;
    camera->PreRotation = FBVector3d(0, -90, 0);

    SCgiTake take;
    std::string error = fileName ? NotAFileProblem(fileName) : std::string();
    if (!fileName || !error.empty() || !ReadCgiTake(fileName, take, error)) {
        TraceError("loadCGI ERROR: Cannot open file to read CGI data.");
        if (!error.empty()) TraceError(error.c_str());
        return true;
    }

    // Only records that are crane packets are keyed.
    const bool text = take.form == ECgiForm::kText;
    const TakeRecords chosen = SelectCraneRecords(take);
    const std::vector<const uint8_t*>& records = chosen.records;
    if (records.empty() && take.badLine == 0) {
        TraceError(("not a CGI take: " + std::string(fileName) + ": " + NoRecordReason(take, chosen)).c_str());
        return true;
    }
    if (chosen.badChecksums)
        TraceNote(std::to_string(chosen.badChecksums) + " of " + Count(take.records.size(), "record") +
                  " skipped: the checksum does not hold");
    if (chosen.notNumbers)
        TraceNote(Count(chosen.notNumbers, text ? "line" : "record") +
                  " skipped for values that are not finite numbers (the first is " + (text ? "line " : "record ") +
                  std::to_string(chosen.firstNotNumber) + ")");
    if (chosen.zeroTail) TraceNote(Count(chosen.zeroTail, "all-zero record") + " at the end not keyed");

    const STakeClock clock = ImportClock(records);
    FBTime first = FBTime::Infinity, last = FBTime::MinusInfinity;
    for (size_t k = 0; k < records.size(); ++k) {
        if (clock.keys[k].state != ETakeKeyState::kKeyed) continue;
        const FBTime t = KeyTime(clock, clock.keys[k]);
        KeyRecord(*camera, records[k], t);
        if (t < first) first = t;
        if (t > last) last = t;
    }
    if (take.badLine != 0) {
        // The records before the bad line stay keyed; the playback range stays as it was.
        TraceError(("loadCGI ERROR: Parse error for line " + std::to_string(take.badLine)).c_str());
        TraceError(take.problem.c_str());
        return true;
    }
    // An empty take keeps the user's playback range.
    if (records.empty()) return true;
    // The keys' own times: seconds would round an NTSC frame off its tick.
    FBPlayerControl::TheOne().LoopStop = last;
    FBPlayerControl::TheOne().LoopStart = first;
    return true;
}
