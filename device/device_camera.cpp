// The camera the device drives: creating and checking it, binding it into
// the "Camera" reference group, and the scene storage hooks.
#include "hud_message_queue.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

// Looks at the first connected object and checks its type before the cast. Callers have to handle
// null, which covers both an empty slot and an object that is no camera.
FBCamera* VerimastSolver::BoundCamera() const {
    if (Camera.GetCount() == 0) return nullptr;
    FBComponent* c = Camera.GetAt(0);
    return c && c->Is(FBCamera::TypeInfo) ? static_cast<FBCamera*>(c) : nullptr;
}

// Builds a camera under a new root when the slot is empty. A connected object of whatever type
// counts as present, so the result is true on both paths.
bool VerimastSolver::EnsureCamera() {
    if (Camera.GetCount() > 0) return true;
    FBModelNull* root = new FBModelNull("Root");
    root->Show = true;
    FBCamera* camera = new FBCamera("Verimast:Camera");
    camera->Show = true;
    camera->Parent = root;
    camera->RotationActive = true;
    camera->RotationOrder = kFBEulerZXY;
    camera->PreRotation = FBVector3d(0, -90, 0);
    camera->SetVector(FBVector3d(0, 0, 0), kModelRotation, false);
    camera->ResolutionMode = kFBResolutionHD;
    camera->ViewShowGrid = false;
    camera->ViewShowName = true;
    camera->BackGroundColor = FBVector3d(0.3, 0.3, 0.3);
    camera->ViewShowTimeCode = true;
    camera->FocusDistanceSource = kFBFocusDistanceSpecificDistance;
    // Animated so that SetupNodes can create an animation node on it.
    camera->FieldOfView.SetAnimated(true);
    // Connected last, so the camera is already configured when PlugNotify passes it to
    // OnCameraConnecting.
    FBConnect(camera, &Camera);
    return true;
}

// Puts a user's camera into the form the device streams to. The pre-rotation is rewritten along
// with a wrong rotation setting; it is not checked by itself.
bool VerimastSolver::CheckCamera() {
    FBCamera* camera = BoundCamera();
    if (!camera) return true;
    if (!camera->RotationActive.GetData() || camera->RotationOrder.GetData() != kFBEulerZXY) {
        camera->RotationActive = true;
        camera->RotationOrder = kFBEulerZXY;
        camera->PreRotation = FBVector3d(0, -90, 0);
        PostHudMessage("Camera Rotation Order Has Been Modified");
    }
    // An interest point aims the camera at itself and would override the streamed rotation.
    if (camera->Interest.GetCount() > 0) {
        camera->Interest.Clear();
        PostHudMessage("Camera Interest point disconnected");
    }
    return true;
}

// Leaves the change of references to the idle loop, outside the connection or save that asked for
// it.
void VerimastSolver::QueueBindCamera() {
    FBSystem::TheOne().OnUIIdle.Add(this, static_cast<FBCallback>(&VerimastSolver::BindCameraJob));
}

void VerimastSolver::RemoveCameraReference() {
    if (FBModel* current = ReferenceGet(m_state.cameraGroup, 0)) ReferenceRemove(m_state.cameraGroup, current);
}

void VerimastSolver::BindCameraJob(HISender, HKEvent) {
    // Unhooked first, so one request gives one run instead of one per idle pass.
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolver::BindCameraJob));
    RemoveCameraReference();
    if (m_state.streamCamera)
        if (FBCamera* camera = BoundCamera()) ReferenceAdd(m_state.cameraGroup, camera);
}

void VerimastSolver::OnCameraConnecting(FBPlug* camera) {
    Camera.ConnectSrc(camera, kFBConnectionTypeNone);
    m_state.nodes[kNodeTranslation] = nullptr;
    // When nothing is streamed, the evaluation tests this handle before it drives the crane from
    // the camera.
    m_state.cameraHandle = camera;
    // A camera bound or created shows the device's sensor, not its own film back.
    ApplySensorSize();
    if (m_state.streamCamera) QueueBindCamera();
}

void VerimastSolver::OnCameraDisconnecting(FBPlug* camera) {
    Camera.DisconnectSrc(camera);
    m_state.nodes[kNodeTranslation] = nullptr;
    m_state.cameraHandle.Clear();
    RemoveCameraReference();
}

// Watches two events, a camera entering or leaving the Camera slot and the device leaving the
// scene. Both still go on to the base class.
bool VerimastSolver::PlugNotify(FBConnectionAction action, FBPlug* plug, int index, FBPlug* other,
                                FBConnectionType type, FBPlug* newPlug) {
    if (plug == &Camera && other) {
        if (action == kFBConnectingSrc)
            OnCameraConnecting(other);
        else if (action == kFBDisconnectingSrc)
            OnCameraDisconnecting(other);
    } else if (plug == this && action == kFBDisconnectingDst && other == FBSystem::TheOne().Scene) {
        // The device leaves the scene: go offline.
        Live = false;
        // Live is already off, so OnActiveChanged goes on to close the link and its logs.
        Active = false;
    }
    return FBConstraintSolver::PlugNotify(action, plug, index, other, type, newPlug);
}

bool VerimastSolver::FbxStore(void* fbxObject, int phase) {
    if (phase == kFBFbxPhaseAttributes) {
        // The references are taken out before the attributes are written, so the saved file does
        // not carry them. The camera comes back through the idle job, the crane through BindJoints
        // in the cleanup phase.
        RemoveCameraReference();
        if (ReferenceGetCount(m_state.craneGroup) > 0) ReferenceRemoveAll();
        QueueBindCamera();
    } else if (phase == kFBFbxPhaseCleanup && m_rig->loaded) {
        // The file is written: the crane drives again, as the camera does after its bind job.
        BindJoints();
    }
    return FBConstraintSolver::FbxStore(fbxObject, phase);
}

bool VerimastSolver::FbxRetrieve(void* fbxObject, int phase) {
    if (phase == kFBFbxPhaseCleanup) {
        // References are rebuilt from the objects now in the scene. This waits for the cleanup
        // phase, and the reconnect waits further, for the idle loop.
        RemoveCameraReference();
        if (ReferenceGetCount(m_state.craneGroup) > 0) ReferenceRemoveAll();
        if (m_state.streamCamera)
            if (FBCamera* camera = BoundCamera()) ReferenceAdd(m_state.cameraGroup, camera);
        BindJoints();
        QueueReconnect();
    }
    return FBConstraintSolver::FbxRetrieve(fbxObject, phase);
}
