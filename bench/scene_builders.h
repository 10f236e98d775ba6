// Scenes the scene-file benchmarks build: a camera keyed for a take, and
// groups of models as a crane model's (a null and nine meshes each).
#pragma once

#include <scene_files.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bench {

constexpr int kMeshesPerGroup = 9;

// A fresh host with the file service, tracing to nowhere.
inline void ResetScene() {
    ORSDK2015::host::SetTraceToStderr(false);
    ORSDK2015::host::SetTraceFile("");
    ORSDK2015::host::ResetState();
    orhost::files::Install();
}

// A camera under the given parent keyed at 25 Hz, `keys` keys on each
// channel of `props` (each curve its own values).
inline void KeyAt25Hz(const std::vector<ORSDK2015::FBProperty*>& props, int keys) {
    using namespace ORSDK2015;
    for (FBProperty* p : props) {
        p->SetAnimated(true);
        FBAnimationNode* node = p->GetAnimationNode();
        for (int c = 0; c < (node->FCurve ? 1 : node->Nodes.GetCount()); ++c) {
            FBFCurve* curve = node->FCurve ? node->FCurve : node->Nodes[c]->FCurve;
            curve->EditBegin(keys);
            for (int k = 0; k < keys; ++k) {
                FBTime t;
                t.SetFrame(k, kFBTimeMode25Frames);
                curve->KeyAdd(t, 30 + 20 * std::sin(0.001 * k + c));
            }
            curve->EditEnd();
        }
    }
}

// Translation, rotation, field of view, seven numbers and the time code: 18
// channels of `keys` keys, in a fresh scene at 25 Hz.
inline void BuildTakeScene(int keys) {
    using namespace ORSDK2015;
    ResetScene();
    FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
    auto* cam = new FBCamera("Verimast:Camera");
    std::vector<FBProperty*> props = {&cam->Translation, &cam->Rotation, &cam->FieldOfView};
    for (const char* n : {"Zoom", "Focus", "Iris", "TrackPos", "Packet Number", "Specific Distance", "Frame"})
        props.push_back(cam->PropertyCreate(n, kFBPT_double, "Number", true, false));
    props.push_back(cam->PropertyCreate("TimeCode", kFBPT_Vector4D, "Vector4D", true, false));
    KeyAt25Hz(props, keys);
}

// A unit cube, shared by every mesh model.
inline std::shared_ptr<const ORSDK2015::FBModelMesh> Cube() {
    using namespace ORSDK2015;
    static const std::shared_ptr<const FBModelMesh> cube = [] {
        auto m = std::make_shared<FBModelMesh>();
        for (int i = 0; i < 8; ++i) m->vertices.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
        m->triangles = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                        2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        m->color = FBColor(0.6, 0.6, 0.6);
        return m;
    }();
    return cube;
}

// `groups` groups of a null and its meshes: ten models each.
inline void AddGroups(int groups) {
    using namespace ORSDK2015;
    for (int g = 0; g < groups; ++g) {
        std::string name = "Crane " + std::to_string(g);
        auto* root = new FBModelNull((name + ":Base").c_str());
        root->Translation = FBVector3d(g % 100 * 10.0, 0, g / 100 * 10.0);
        for (int k = 0; k < kMeshesPerGroup; ++k) {
            auto* part = new FBModel((name + ":Part " + std::to_string(k)).c_str());
            part->Parent = root;
            part->Translation = FBVector3d(0, k, 0);
            part->SetMesh(Cube());
        }
    }
}

// A one-minute take at 25 Hz on a camera under "Root", among `others` models.
inline ORSDK2015::FBCamera* BuildTakeAmong(int others) {
    using namespace ORSDK2015;
    ResetScene();
    FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
    AddGroups(others / (kMeshesPerGroup + 1));
    auto* root = new FBModelNull("Root");
    auto* camera = new FBCamera("Verimast:Camera");
    camera->Parent = root;
    KeyAt25Hz({&camera->Translation, &camera->Rotation, &camera->FieldOfView}, 1500);
    return camera;
}

// The take's camera and its parent saved as the device saves them: the
// user's selection put aside, the two selected, a selected-only save, the
// selection put back.
inline bool SaveTakeAsTheDeviceDoes(ORSDK2015::FBCamera* camera, const std::string& path) {
    using namespace ORSDK2015;
    FBModel* root = camera->Parent;
    FBModelList* selection = FBCreateModelList();
    FBGetSelectedModels(*selection);
    for (int i = 0; i < selection->GetCount(); ++i) selection->GetAt(i)->Selected = false;
    camera->Selected = true;
    if (root) root->Selected = true;
    FBFbxOptions options(false);
    options.SaveSelectedModelsOnly = true;
    options.Models = kFBElementActionSave;
    options.Cameras = kFBElementActionSave;
    options.Takes = kFBElementActionSave;
    const bool saved = FBApplication::TheOne().FileSave(path.c_str(), &options);
    camera->Selected = false;
    if (root) root->Selected = false;
    for (int i = 0; i < selection->GetCount(); ++i) selection->GetAt(i)->Selected = true;
    FBDestroyModelList(selection);
    return saved;
}

}  // namespace bench
