#include "verimast_camera_import.h"

#include <cstring>
#include <string>

#include "verimast/cgi_take.h"
#include "verimast/wire_format.h"

using namespace ORSDK2015;
using namespace NVerimast;

namespace {

void TraceError(const char* text) { FBTrace("[ERROR: Verimast Importer] - %s\n", text); }

float RecordFloat(const uint8_t* record, int offset) {
    uint32_t bits = LoadWireWord(record + offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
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

double VerimastCameraImport::KeyRecord(FBCamera& camera, const uint8_t* record) {
    const uint32_t frameWord = LoadWireWord(record + kWireFrame);
    FBTime t;
    if (frameWord & kTimeCodeFlag)
        t.SetTime(int((frameWord >> 17) & 0x1F), int((frameWord >> 11) & 0x3F), int((frameWord >> 5) & 0x3F),
                  int(frameWord & 0x1F), 0, kFBTimeModeDefault);
    else
        t.SetFrame(int(frameWord), kFBTimeModeDefault);

    // The link's conversion to host space, in single precision like it.
    const float x = RecordFloat(record, kWireX), y = RecordFloat(record, kWireY), z = RecordFloat(record, kWireZ);
    const double translation[3] = {y * -100.0f, z * 100.0f, x * -100.0f};
    const double rotation[3] = {RecordFloat(record, kWireTilt), RecordFloat(record, kWirePan) * -1.0f,
                                RecordFloat(record, kWireRoll) * -1.0f};
    KeyNode(camera.Translation.GetAnimationNode(), t, translation);
    KeyNode(camera.Rotation.GetAnimationNode(), t, rotation);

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
    std::string error;
    if (!fileName || !ReadCgiTake(fileName, take, error)) {
        TraceError("loadCGI ERROR: Cannot open file to read CGI data.");
        if (!error.empty()) TraceError(error.c_str());
        return true;
    }
    double first = -1.0, last = 0.0;
    for (const CgiRecord& record : take.records) {
        last = KeyRecord(*camera, record.data());
        if (first < 0) first = last;
    }
    if (take.badLine != 0) {
        // The records before the bad line stay keyed; the playback range stays as it was.
        TraceError("loadCGI ERROR: Parse error for line ...");
        TraceError(take.problem.c_str());
        return true;
    }
    // An empty take keeps the user's playback range.
    if (take.records.empty()) return true;
    FBTime start, stop;
    stop.SetSecondDouble(last);
    start.SetSecondDouble(first);
    FBPlayerControl::TheOne().LoopStop = stop;
    FBPlayerControl::TheOne().LoopStart = start;
    return true;
}
