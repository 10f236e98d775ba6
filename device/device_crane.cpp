// The crane model in the scene: choosing a preset imports its model into
// "Verimast:Model", binds the main joints to the "Crane" references, shows
// its tracks, plots its animation; the evaluation drives the joints through
// the rig and writes or keys them.
#include <cstdio>
#include <cstring>
#include <string>

#include "hud_message_queue.h"
#include "verimast/file_names.h"
#include "verimast_solver.h"

using namespace ORSDK2015;
using namespace NVerimast;

namespace {

const char* const kTitle = "Verimast Tracker";
const char* const kModelNamespace = "Verimast:Model";
constexpr int kTrackSegments = 7;

rig::Mat4 ToRig(const FBMatrix& m) {
    rig::Mat4 r;
    std::memcpy(r.m, m.mValue, sizeof r.m);
    return r;
}

// The objects of the model namespace, found by short name.
struct ModelContents {
    FBComponentList list;
    bool any = false;

    ModelContents() { any = FBSystem::TheOne().Scene->NamespaceGetContentList(list, kModelNamespace, 0, true); }

    FBComponent* Find(const char* name) const {
        for (int i = 0; i < list.GetCount(); ++i)
            if (FBComponent* c = list.GetAt(i))
                if (c->Name.GetData() == name) return c;
        return nullptr;
    }

    // The 33 joints by name, null where missing; returns how many were found.
    int FindJoints(FBModel* (&joints)[kCraneJointCount]) const {
        int found = 0;
        for (int i = 0; i < kCraneJointCount; ++i) {
            FBComponent* c = Find(kCraneJointNames[i]);
            joints[i] = c && c->Is(FBModel::TypeInfo) ? static_cast<FBModel*>(c) : nullptr;
            found += joints[i] != nullptr;
        }
        return found;
    }
};

// A preset's "\Models\x.gltf" under the presets folder, with this platform's separator.
std::string ModelFilePath(const CranePreset& preset) {
    std::string path = FBSystem::TheOne().ApplicationPath.GetData().str() + preset.modelPath;
#if !defined(_WIN32)
    for (char& c : path)
        if (c == '\\') c = '/';
#endif
    return path;
}

bool FileExists(const std::string& path) {
    return NVerimast::KindOf(path) != NVerimast::EPathKind::kMissing;
}

// Camera matrix of a sample: Ry(ry) * Rx(rx) * Rz(rz) * Ry(-90), translation p.
rig::Mat4 SampleCameraMatrix(const double p[3], const double r[3]) {
    using rig::RotationXYZ;
    rig::Mat4 m = rig::Multiply(rig::Multiply(RotationXYZ({0, r[1], 0}), RotationXYZ({r[0], 0, 0})),
                                rig::Multiply(RotationXYZ({0, 0, r[2]}), RotationXYZ({0, -90, 0})));
    rig::SetTranslation(m, {p[0], p[1], p[2]});
    return m;
}

}  // namespace

// ---- Preset choice and the model ----------------------------------------------

void VerimastSolver::ApplyCranePresetJob(HISender, HKEvent) {
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::ApplyCranePresetJob));
    const int v = CameraCranePresets.GetData();
    m_state.craneSelected = false;
    if (v == 0) {
        UnloadCraneModel();
        return;
    }
    const CranePreset* preset = m_presets.GetCranePreset(v);
    if (!preset) {
        CameraCranePresets = ECraneEnum(0);
        FBMessageBox(kTitle, "Sorry, but selected crane is not found", "Ok");
        return;
    }
    if (!LoadCraneModel(*preset)) {
        CameraCranePresets = ECraneEnum(0);
        FBMessageBox(kTitle, "Sorry, but selected crane is not loaded", "Ok");
        return;
    }
    BindJoints();
    m_state.craneSelected = CameraCranePresets.GetData() > 0;
    if (m_state.craneSelected && m_rig->loaded) ShowTracks(AmountOfTracks.GetData());
    const float* o = preset->cameraPivotOffset;
    CameraPivotOffset = FBVector3d(o[0], o[1], o[2]);
}

void VerimastSolver::RemoveCraneReferences() {
    for (int i = ReferenceGetCount(m_state.craneGroup) - 1; i >= 0; --i)
        ReferenceRemove(m_state.craneGroup, ReferenceGet(m_state.craneGroup, i));
}

bool VerimastSolver::LoadCraneModel(const CranePreset& preset) {
    FBScene& scene = *FBSystem::TheOne().Scene;
    if (m_rig->loaded) {
        RemoveCraneReferences();
        if (scene.NamespaceExist(kModelNamespace)) scene.NamespaceDelete(kModelNamespace);
    }
    m_rig->loaded = false;
    m_state.craneRoot = HdlFBPlug();
    if (scene.NamespaceExist(kModelNamespace)) return false;
    const std::string path = ModelFilePath(preset);
    if (!FileExists(path)) {
        FBTrace("Verimast crane model not found: %s\n", path.c_str());
        return false;
    }
    m_rig->preset = preset;
    m_rig->loaded = scene.NamespaceImport(kModelNamespace, path.c_str(), false);
    return m_rig->loaded;
}

void VerimastSolver::UnloadCraneModel() {
    if (!m_rig->loaded) return;
    RemoveCraneReferences();
    FBScene& scene = *FBSystem::TheOne().Scene;
    if (scene.NamespaceExist(kModelNamespace)) {
        scene.NamespaceDelete(kModelNamespace);
        m_rig->loaded = false;
        m_state.craneRoot = HdlFBPlug();
    }
}

bool VerimastSolver::BindJoints() {
    ModelContents model;
    if (!model.any) return false;
    m_state.craneRoot = HdlFBPlug(model.Find("Root"));
    FBModel* joints[kCraneJointCount];
    const int found = model.FindJoints(joints);
    for (bool& f : m_rig->found) f = false;
    RemoveCraneReferences();
    // Without jointRoot nothing would ever be written: the joints' writes hang from its node.
    if (found < m_rig->ExpectedJointCount() || !joints[0]) {
        if (!joints[0]) FBTrace("Verimast crane model has no %s\n", kCraneJointNames[0]);
        FBMessageBox(kTitle, "Failed to find all Crane model references", "Ok");
        return false;
    }
    BeginChange();
    for (int i = 0; i < kMainJointCount; ++i) {
        if (!joints[i]) continue;
        m_rig->found[i] = true;
        ReferenceAdd(m_state.craneGroup, joints[i]);
    }
    EndChange();
    return true;
}

void VerimastSolver::ShowTracks(int count) {
    if (m_rig->preset.tracksSupport <= 0) {
        m_rig->tracksShown = 0;
        return;
    }
    ModelContents model;
    for (int i = 1; i <= kTrackSegments; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Track %d", i);
        FBComponent* c = model.Find(name);
        if (c && c->Is(FBModel::TypeInfo)) static_cast<FBModel*>(c)->Show = count >= i;
    }
    m_rig->tracksShown = count;
}

void VerimastSolver::PlotCraneAnimationJob(HISender, HKEvent) {
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::PlotCraneAnimationJob));
    const bool deviceSelected = Selected.GetData();
    Selected = false;
    ModelContents model;
    if (model.any) {
        m_state.craneRoot = HdlFBPlug(model.Find("Root"));
        FBModel* joints[kCraneJointCount];
        const int found = model.FindJoints(joints);
        FBModelList selected;
        FBGetSelectedModels(selected);
        FBBeginChangeAllModels();
        for (int i = 0; i < selected.GetCount(); ++i) selected[i]->Selected = false;
        FBEndChangeAllModels();
        if (found == kCraneJointCount) {
            FBBeginChangeAllModels();
            for (int i = 0; i < kMainJointCount; ++i) joints[i]->Selected = true;
            FBEndChangeAllModels();
            if (FBTake* take = FBSystem::TheOne().CurrentTake) take->PlotTakeOnSelected(FBTime(0, 0, 0, 1));
        } else {
            FBTrace("Verimast crane model lacks some of its %d joints: nothing plotted\n", kCraneJointCount);
        }
    }
    Selected = deviceSelected;
}

void VerimastSolver::SelectRoot() {
    FBPlug* root = m_state.craneRoot.GetPlug();
    if (root && root->Is(FBModel::TypeInfo)) static_cast<FBModel*>(root)->Selected = true;
}

// ---- Evaluation ------------------------------------------------------------------

int VerimastSolver::SetupCraneNodes(int nextId) {
    // The bound joints, not the preset's count: a model that binds without one of them is still driven.
    int bound = 0;
    for (bool f : m_rig->found) bound += f;
    if (bound == 0 || bound != ReferenceGetCount(m_state.craneGroup) || !m_rig->loaded) return nextId;
    int reference = 0;
    for (int i = 0; i < kMainJointCount; ++i) {
        if (!m_rig->found[i]) continue;
        auto* model = static_cast<FBModel*>(ReferenceGet(m_state.craneGroup, reference++));
        if (!model) break;
        if (!model->Translation.IsAnimated()) model->Translation.SetAnimated(true);
        if (!model->Rotation.IsAnimated()) model->Rotation.SetAnimated(true);
        const bool translation = JointExposesTranslation(i);
        m_state.craneNodes[i] =
            AnimationNodeInCreate(nextId++, model, translation ? "Lcl Translation" : "Lcl Rotation");
        FBVector3d t = model->Translation.GetData(), r = model->Rotation.GetData();
        const double tv[3] = {t[0], t[1], t[2]}, rv[3] = {r[0], r[1], r[2]};
        m_rig->CaptureRest(i, tv, rv);
        double* channel = translation ? m_rig->translation[i] : m_rig->rotation[i];
        for (int k = 0; k < 3; ++k) channel[k] = translation ? tv[k] : rv[k];
    }
    return nextId;
}

rig::Mat4 VerimastSolver::CraneRootMatrix(FBEvaluateInfo* info) {
    FBMatrix m;
    FBPlug* root = m_state.craneRoot.GetPlug();
    if (root && root->Is(FBModel::TypeInfo))
        static_cast<FBModel*>(root)->GetMatrix(m, kModelTransformation, true, info);
    return ToRig(m);
}

rig::Mat4 VerimastSolver::CameraParentMatrix(FBEvaluateInfo* info) {
    FBMatrix m;
    if (FBCamera* camera = BoundCamera())
        if (FBModel* parent = camera->Parent) parent->GetMatrix(m, kModelTransformation, true, info);
    return ToRig(m);
}

rig::Vec3 VerimastSolver::CameraPivotPoint(const rig::Mat4& camera) {
    FBVector3d c = CameraPivotOffset.GetData();
    return rig::TransformPoint(camera, {c[0], c[1], c[2]});
}

void VerimastSolver::DriveCraneLive(const SVerimast_Packet& s, FBEvaluateInfo* info) {
    m_rig->SetTrackPosition(-100.0 * double(s.trackPosition));
    const double p[3] = {s.position[0], s.position[1], s.position[2]};
    const double r[3] = {s.rotation[0], s.rotation[1], s.rotation[2]};
    rig::Mat4 m = SampleCameraMatrix(p, r);
    rig::Vec3 t = CameraPivotPoint(m);
    rig::Mat4 root = CraneRootMatrix(info);
    if (BoundCamera()) {
        rig::Mat4 parent = CameraParentMatrix(info);
        t = rig::TransformPoint(parent, t);
        m = rig::Multiply(parent, m);
    }
    m_rig->SolveCranePose(root, t, m, s.rawPan, s.rawTilt, s.rawRoll);
}

void VerimastSolver::DriveCraneFromCamera(FBEvaluateInfo* info) {
    FBCamera* camera = BoundCamera();
    if (!camera) return;
    double h = 0.0;
    if (FBProperty* track = camera->PropertyList.Find("TrackPos")) {
        double value = 0.0;
        if (FBAnimationNode* node = track->GetAnimationNode())
            node->ReadData(&value, info);
        else
            track->GetDoubles(&value, 1);
        h = -100.0 * value;
    }
    if (m_rig->loaded) m_rig->SetTrackPosition(h);
    FBVector3d position, rotation;
    camera->GetVector(position, kModelTranslation, true, info);
    camera->GetVector(rotation, kModelRotation, false, info);
    const double p[3] = {position[0], position[1], position[2]}, r[3] = {rotation[0], rotation[1], rotation[2]};
    rig::Mat4 m = SampleCameraMatrix(p, r);
    rig::Vec3 t = CameraPivotPoint(m);
    rig::Mat4 root = m_rig->loaded ? CraneRootMatrix(info) : rig::Mat4();
    rig::Mat4 parent = CameraParentMatrix(info);
    t = rig::TransformPoint(parent, t);
    m = rig::Multiply(parent, m);
    if (m_rig->loaded) m_rig->SolveCranePose(root, t, m, r[1], r[0], -r[2]);
}

void VerimastSolver::WriteCraneJoints(FBEvaluateInfo* info) {
    if (!m_state.craneSelected || !m_state.craneNodes[0] || !m_rig->loaded) return;
    for (int i = 0; i < kMainJointCount; ++i) {
        FBAnimationNode* node = m_state.craneNodes[i];
        if (!node) continue;
        if (!node->WriteData(m_rig->JointValue(i), info)) break;
    }
}

void VerimastSolver::KeyCraneJoints(const FBTime& time) {
    if (!m_rig->loaded) return;
    for (int i = 0; i < kMainJointCount; ++i) {
        FBAnimationNode* node = m_state.craneNodes[i];
        FBAnimationNode* record = node ? node->GetAnimationToRecord() : nullptr;
        if (record) record->KeyAdd(time, m_rig->JointValue(i), kFBInterpolationCubic, kFBTangentModeAuto);
    }
}
