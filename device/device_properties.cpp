// The device object: construction, its published properties and views,
// FBCreate and FBDestroy. The properties themselves are the rows of
// property_table.cpp.
#include <cstdio>

#include "device_logging.h"
#include "preset_enums.h"
#include "property_table.h"
#include "verimast_solver.h"

using namespace ORSDK2015;
using namespace NVerimast;

// ---- Construction ----------------------------------------------------------

VerimastSolver::VerimastSolver(const char* name) : FBConstraintSolver(name) {
    LoadPresets(m_presets, PresetsFilePath(FBSystem::TheOne().ApplicationPath.GetData().c_str()),
                [](const char* line) { FBTrace("%s", line); });
}

VerimastSolver::~VerimastSolver() = default;

void VerimastSolver::FBDelete() { FBComponent::FBDelete(); }

void VerimastSolver::PublishProperties() {
    for (const PropertyRow& row : PropertyTable()) {
        if (!row.member.publish) continue;
        FBProperty* p = row.member.publish(*this, row.name);
        PropertyAdd(p);
        const Limits& l = row.limits;
        if (l.has) p->SetMinMax(l.low, l.high, l.enforceLow, l.enforceHigh);
        for (FBPropertyFlag flag : {kFBPropertyFlagNotSavable, kFBPropertyFlagReadOnly})
            if (row.flags & flag) p->ModifyPropertyFlag(flag, true);
    }
}

namespace {

void StoreInitialValue(FBProperty& p, const InitialValue& v) {
    if (auto* text = dynamic_cast<FBPropertyString*>(&p)) {
        if (v.start == EStart::kUserConfigFolder)
            text->SetPropertyValue(FBSystem::TheOne().UserConfigPath.GetData());
        else
            text->SetPropertyValue(v.text ? v.text : "");
    } else if (auto* time = dynamic_cast<FBPropertyTime*>(&p)) {
        FBTime t;
        t.SetSecondDouble(v.number[0]);
        time->SetPropertyValue(t);
    } else {
        p.SetDoubles(v.number, p.GetDataCount());
    }
}

void AssignInitialValue(FBProperty& p, const InitialValue& v) {
    if (auto* text = dynamic_cast<FBPropertyString*>(&p))
        *text = v.text ? v.text : "";
    else if (auto* number = dynamic_cast<FBPropertyDouble*>(&p))
        *number = v.number[0];
    else
        p.SetInt(int(v.number[0]));
}

}  // namespace

// Stored values first: the reactions of the assigned ones see them all.
void VerimastSolver::SetInitialValues() {
    for (const PropertyRow& row : PropertyTable()) {
        const EStart start = row.initial.start;
        if (row.member.of && (start == EStart::kStored || start == EStart::kUserConfigFolder))
            StoreInitialValue(row.member.of(*this), row.initial);
    }
    for (const PropertyRow& row : PropertyTable())
        if (row.member.of && row.initial.start == EStart::kAssigned)
            AssignInitialValue(row.member.of(*this), row.initial);
}

// The solver base's own parts: reference groups, rig, inherited settings and
// the node handles.
void VerimastSolver::PrepareSolver() {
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
    for (FBProperty* p :
         {static_cast<FBProperty*>(&Lock), static_cast<FBProperty*>(&Weight), static_cast<FBProperty*>(&Offline)})
        p->ModifyPropertyFlag(kFBPropertyFlagHide, true);
    for (auto& n : m_state.nodes) n = nullptr;
    for (auto& n : m_state.craneNodes) n = nullptr;
    m_state.sampleCounter = 0;
    m_state.rateWindowStart = 0.0;
    m_state.rateWindowCount = 0;
}

bool VerimastSolver::FBCreate() {
    bool base = FBConstraintSolver::FBCreate();
    SetLogCallback(LinkLogLine);
    PrepareSolver();
    if (!base) return false;

    m_creating = true;
    m_state.previousPlaying = false;
    m_state.previousRecordMode = false;
    m_link.Init(false, false, true);

    PublishProperties();
    SetInitialValues();
    m_state.streamCamera = true;
    CalibrationReset();
    Camera.SetSingleConnect(true);
    Camera.SetFilter(FBCamera::TypeInfo);
    m_state.unitsCache = 0;

    FillRateEnum(CameraRatePresets, m_presets);
    FillCraneEnum(CameraCranePresets, m_presets);
    ApplySensorSize();
    RefreshPortList();

    m_state.recordArmed = false;
    if (!FBMergeTransactionIsOn()) QueueReconnect();
    m_state.calibratePanActive = false;
    m_state.calibrateTiltActive = false;
    m_state.spaceScale = 1.0f;
    m_state.focusScale = 100.0;

    // Read once: the same object answers every later read and write.
    m_settings.reset(new FBConfigFile("@VerimastTracker.txt", false, false));
    ExchangeSettings(*m_settings, false);
    // Show the preset of the stored frame rate, as a change of it would.
    ApplyRateRules(false);
    m_creating = false;
    m_created = true;
    return true;
}

void VerimastSolver::FBDestroy() {
    if (m_created && m_settings) ExchangeSettings(*m_settings, true);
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
    FBPropertyViewManager& views = FBPropertyViewManager::TheOne();
    for (const PropertyRow& row : PropertyTable())
        if (row.folder) views.AddPropertyView("VerimastSolver", row.name, row.folder);
}
