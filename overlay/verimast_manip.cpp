#include "verimast_manip.h"

#include <imgui.h>

#include "hud_gl.h"

#include <cstdio>
#include <string>

#include "hud_focus_unit.h"
#include "hud_line_fit.h"
#include "hud_message_queue.h"
#include "hud_renderer.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                         ImGuiWindowFlags_NoScrollWithMouse;
constexpr float kTooltipWrap = 450.0f;
constexpr float kOfflineWidth = 525.0f;

const ImVec4 kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kYellow(1, 1, 0, 1);

// Reception, time code, zoom, focus: refreshed from the device on every draw.
struct StatusEntry {
    bool flag;
    double value;
};

struct ColumnTexts {
    const char* title;
    const char* unit;
    const char* tooltipOn;
    const char* tooltipOff;
};
const ColumnTexts kColumns[4] = {
    {"RECEIVING", "", nullptr, nullptr},
    {"TIME CODE", "", "Incoming packets contain time code", "Incoming packets don't containt a time code"},
    {"ZOOM", "mm", "Zoom is calibrated, value in mm", "Zoom is NOT calibrated, value computed from Min/Max Range"},
    // The unit and the calibrated tooltip follow "Units" (FocusUnitFor).
    {"FOCUS", "", "", "Focus is NOT calibrated, value computed from Min/Max Range"},
};

VerimastSolver* FirstDevice(FBScene* scene) {
    if (!scene) return nullptr;
    FBPropertyListConstraintSolver& solvers = scene->ConstraintSolvers;
    for (int i = 0; i < solvers.GetCount(); ++i) {
        FBComponent* c = solvers[i];
        if (c && c->Is(VerimastSolver::TypeInfo)) return static_cast<VerimastSolver*>(c);
    }
    return nullptr;
}

void CentredText(const char* text, float x0, float width) {
    ImGui::SetCursorPosX(x0 + (width - ImGui::CalcTextSize(text).x) * 0.5f);
    ImGui::TextUnformatted(text);
}

void Tooltip(const char* text) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(kTooltipWrap);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void FrameLastGroup(float right, const ImVec4& colour) {
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x + 10, min.y), ImVec2(min.x + right, max.y),
                                        ImGui::ColorConvertFloat4ToU32(colour), 0.0f, ImDrawFlags_None, 1.0f);
}

// Whether the pointer is on the frame FrameLastGroup draws: a column's group
// ends at its widest text, so its own item rectangle would leave the frame's
// right part dead and take clicks left of it.
bool PointerOnLastGroupsFrame(float right) {
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return ImGui::IsWindowHovered() &&
           ImGui::IsMouseHoveringRect(ImVec2(min.x + 10, min.y), ImVec2(min.x + right, max.y));
}

}  // namespace

VerimastManip::VerimastManip(const char* name) : FBManipulator(name), m_messageDuration(0), m_messageStart(0) {}

HIObject VerimastManip::Create(HIObject, const char*, void*) {
    auto* manip = new VerimastManip("Verimast Manip");
    if (manip->FBCreate()) return manip->GetHIObject();
    manip->FBDelete();
    return nullptr;
}

bool VerimastManip::FBCreate() {
    if (!FBManipulator::FBCreate()) return false;
    Active = true;
    DefaultBehavior = true;
    ViewerText = "Verimast Manipulator";
    m_messageDuration = FBTime(0, 0, 2, 0);
    m_messageStart = FBTime::Zero;
    return true;
}

bool VerimastManip::ViewInput(int x, int y, FBInputType action, int, int) {
    // Input can come before the first draw has made the toolkit's context.
    hud::EnsureContext();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(float(x), float(y));
    if (action == kFBButtonPress)
        io.MouseDown[0] = true;
    else if (action == kFBButtonRelease)
        io.MouseDown[0] = false;
    else if (action == kFBButtonDoubleClick)
        io.MouseDoubleClicked[0] = true;
    return true;
}

void VerimastManip::ViewExpose() {
    FBSystem& system = FBSystem::TheOne();
    const hud::Fonts& fonts = hud::SetUpFonts();
    VerimastSolver* device = FirstDevice(system.Scene);
    if (!device || !device->ShowHUD.GetPropertyValue()) return;

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(GetPaneWidth()), float(GetPaneHeight()));
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, 5.0f), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(545.0f, 126.0f), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.3f, 0.3f, 0.3f, 0.2f));
    bool open = true;
    if (!ImGui::Begin("Verimast HUD", &open, kPanelFlags)) {
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::EndFrame();  // the toolkit wants every frame closed; nothing is rendered
        return;
    }
    ImGui::BeginChildFrame(1, ImVec2(0.0f, -15.0f), kPanelFlags);
    m_messageDuration = device->ShowHUDMessageDuration.GetPropertyValue();
    const DeviceState& state = device->State();
    if (fonts.Found() && device->Active.GetPropertyValue() && state.measuredRate > 0.0)
        DrawLiveView(*device);
    else
        DrawOfflineView(*device, fonts.Found());
    ImGui::EndChildFrame();
    DrawMessageLine();
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::Render();
    hud::RenderDrawData(ImGui::GetDrawData());

    if (device->StabilizeCraneDebugDisplay.GetPropertyValue()) DrawDebugPoints(*device);
}

void VerimastManip::DrawLiveView(VerimastSolver& device) {
    const DeviceState& state = device.State();
    const NVerimast::SVerimast_Packet& sample = state.lastSample;
    const HudFocusUnit focusUnit = FocusUnitFor(int(device.Units.GetPropertyValue()));
    const StatusEntry status[4] = {
        {device.Active.GetPropertyValue(), state.measuredRate},
        {state.linkFlags[kFlagTimeCode], 0.0},
        {state.linkFlags[kFlagZoomCalibrated], sample.zoom},
        {state.linkFlags[kFlagFocusCalibrated], sample.focus * focusUnit.perCentimetre},
    };
    const hud::Fonts& fonts = hud::SetUpFonts();

    ImGui::Columns(4, "mixed", false);
    for (int j = 0; j < 4; ++j) {
        float w = ImGui::GetColumnWidth();
        ImGui::BeginGroup();
        ImGui::TextUnformatted("");
        float x0 = ImGui::GetCursorPosX();
        char value[32] = "";
        if (j == 1 && status[1].flag)
            std::snprintf(value, sizeof value, "%02u:%02u:%02u:%02u", sample.hours, sample.minutes, sample.seconds,
                          sample.frames);
        else if (j == 1)
            std::snprintf(value, sizeof value, "%u", sample.frames);
        else if (j > 1)
            std::snprintf(value, sizeof value, "%.2lf", status[j].value);
        CentredText(kColumns[j].title, x0, w);
        if (j == 0) {
            CentredText("DATA", x0, w);
        } else {
            ImGui::PushFont(fonts.value);
            CentredText(value, x0, w);
            ImGui::PopFont();
        }
        CentredText(j == 3 ? focusUnit.label : kColumns[j].unit, x0, w);
        CentredText("", x0, w);
        ImGui::EndGroup();

        bool onFrame = PointerOnLastGroupsFrame(w - 15);
        if (onFrame) {
            char text[160];
            if (j == 0)
                std::snprintf(text, sizeof text,
                              "Receiving %.2lf samples per second.\n Note!Use Left Mouse Button to Focus on "
                              "Verimast Solver",
                              status[0].value);
            const char* on = j == 3 ? focusUnit.tooltipOn : kColumns[j].tooltipOn;
            Tooltip(j == 0 ? text : status[j].flag ? on : kColumns[j].tooltipOff);
        }
        if (j == 0 && onFrame && ImGui::IsMouseClicked(0)) device.HardSelect();
        FrameLastGroup(w - 15, !status[j].flag ? kRed : j < 2 ? kGreen : kYellow);
        if (j < 3) ImGui::NextColumn();
    }
}

void VerimastManip::DrawOfflineView(VerimastSolver& device, bool fontsFound) {
    ImGui::BeginGroup();
    // The empty first line, as wide as the frame: the whole framed panel takes the click.
    ImGui::Dummy(ImVec2(kOfflineWidth, ImGui::GetTextLineHeight()));
    float x0 = ImGui::GetCursorPosX();
    if (fontsFound) {
        for (const char* line : {"NOT RECEIVING", "DATA", "FROM VERIMAST", ""}) CentredText(line, x0, kOfflineWidth);
    } else {
        ImGui::TextUnformatted("Failed to find a HUD fonts!");
    }
    ImGui::EndGroup();
    if (ImGui::IsItemHovered()) Tooltip("Verimast Tracker Is Offline");
    if (ImGui::IsItemClicked(0)) device.HardSelect();
    FrameLastGroup(510, kRed);
}

void VerimastManip::DrawMessageLine() {
    FBTime now = m_system.SystemTime.GetData();
    if (!m_message.empty()) {
        if (m_messageStart == FBTime::Infinity) m_messageStart = now;
        if (now - m_messageStart > m_messageDuration) {
            m_message.clear();
            m_messageStart = now;
        } else {
            ImGui::SetCursorPosX(5.0f);
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.9f, 0.8f, 0.9f, 0.75f));
            // Shown as written (no format expansion), cut in its middle where it
            // is wider than the panel; the trace keeps the whole text.
            float width = ImGui::GetWindowContentRegionMax().x - ImGui::GetCursorPosX();
            std::string shown =
                FitLineInWidth(m_message, width, [](const std::string& t) { return ImGui::CalcTextSize(t.c_str()).x; });
            ImGui::TextUnformatted(shown.c_str());
            ImGui::PopStyleColor();
        }
    } else if (HudMessageQueue::Instance().TakeOldest(m_message)) {
        m_messageStart = now;
    }
}

void VerimastManip::DrawDebugPoints(VerimastSolver& device) {
    const CraneRig::DebugPoints& p = device.Rig().debug;
    FBModelRenderBegin(nullptr);
    // The points mark places inside the crane's own model (the camera sits in
    // the head): the scene's depth would hide them, so they are drawn over it.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    auto vertex = [](const rig::Vec3& v) { glVertex3d(v.x, v.y, v.z); };
    glPointSize(7.0f);
    glBegin(GL_POINTS);
    glColor3d(1, 1, 1);
    vertex(p.cameraPoint);
    glColor3d(0, 0, 1);
    vertex(p.rollPivotPoint);
    glColor3d(0, 1, 0);
    vertex(p.panPivotPoint);
    glColor3d(1, 0, 0);
    vertex(p.tiltPivotPoint);
    glEnd();
    glBegin(GL_LINES);
    glColor3d(0, 0, 1);
    vertex(p.rollPivotPoint);
    vertex(p.rollAxisPoint);
    glColor3d(0, 1, 0);
    vertex(p.panPivotPoint);
    vertex(p.panAxisPoint);
    glColor3d(1, 0, 0);
    vertex(p.tiltPivotPoint);
    vertex(p.tiltAxisPoint);
    glEnd();
    const DeviceState& state = device.State();
    if (state.calibratePanActive || state.calibrateTiltActive) {
        glColor3d(0.7, 0.7, 0.6);
        glBegin(GL_POINTS);
        for (const rig::Vec3& v : device.CalibrationPoints()) vertex(v);
        glEnd();
        // The newest position is the camera's own: its white point again, in
        // the middle of it, so the camera still shows among them.
        glPointSize(3.0f);
        glColor3d(1, 1, 1);
        glBegin(GL_POINTS);
        vertex(p.cameraPoint);
        glEnd();
        glPointSize(7.0f);
    }
    glPopAttrib();
    FBModelRenderEnd();
}
