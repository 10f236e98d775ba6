#include "verimast_solver_layout.h"

#include <string>

#include "reveal.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

namespace {

// One side of a region: a value, an attachment and its reference (empty: the parent).
struct Side {
    int value;
    FBAttachType type;
    const char* reference;
};

struct RegionRow {
    const char* name;
    Side x, y, w, h;
};

constexpr Side Fixed(int value) { return {value, kFBAttachNone, ""}; }
constexpr Side FromLeft(int value) { return {value, kFBAttachLeft, ""}; }
constexpr Side FromTop(int value) { return {value, kFBAttachTop, ""}; }
constexpr Side FromRight(int value) { return {-value, kFBAttachRight, ""}; }
constexpr Side FromBottom(int value) { return {-value, kFBAttachBottom, ""}; }
constexpr Side RightOf(int value, const char* region) { return {value, kFBAttachRight, region}; }
constexpr Side LeftOf(int value, const char* region) { return {-value, kFBAttachLeft, region}; }
constexpr Side Below(int value, const char* region) { return {value, kFBAttachBottom, region}; }
constexpr Side Above(int value, const char* region) { return {-value, kFBAttachTop, region}; }

constexpr int kRow = 24;
// The bottom row (the closed arrow, "Help", "About") sits this far above the bottom.
constexpr int kBottomRow = kRow + 5;

constexpr RegionRow kMainRegions[] = {
    {"Active", FromLeft(5), FromTop(5), Fixed(65), Fixed(kRow)},
    {"Button1", RightOf(15, "Active"), FromTop(5), Fixed(95), Fixed(kRow)},
    {"Button2", RightOf(15, "Button1"), FromTop(5), Fixed(80), Fixed(kRow)},
    {"CameraFPS", RightOf(15, "Button1"), FromTop(5), Fixed(135), Fixed(kRow)},
    {"CameraPresets", RightOf(15, "CameraFPS"), FromTop(5), Fixed(80), Fixed(kRow)},
    {"SensorWidth", RightOf(24, "CameraPresets"), FromTop(5), Fixed(135), Fixed(kRow)},
    {"SensorHeight", RightOf(15, "SensorWidth"), FromTop(5), Fixed(135), Fixed(kRow)},
    {"SensorUnits", RightOf(10, "SensorHeight"), FromTop(5), Fixed(80), Fixed(kRow)},
    {"Units", FromRight(210), FromTop(5), Fixed(205), Fixed(kRow)},
    {"Arrow", FromLeft(5), FromBottom(kBottomRow), Fixed(205), FromBottom(5)},
    {"Main", FromLeft(5), Below(5, "CameraFPS"), FromRight(5), Above(5, "Arrow")},
    {"About", FromRight(85), FromBottom(kBottomRow), Fixed(80), FromBottom(5)},
    {"Help", LeftOf(85, "About"), FromBottom(kBottomRow), Fixed(80), FromBottom(5)},
};

constexpr RegionRow kSettingsRegions[] = {
    {"Ports", FromLeft(5), FromTop(5), FromRight(90), Fixed(kRow)},
    {"Refresh", RightOf(5, "Ports"), FromTop(5), FromRight(5), Fixed(kRow)},
    {"Path", FromLeft(5), Below(5, "Ports"), FromRight(90), Fixed(kRow)},
    {"Reveal", RightOf(5, "Path"), Below(5, "Ports"), FromRight(5), Fixed(kRow)},
    {"Alternative", FromLeft(5), Below(5, "Path"), Fixed(60), Fixed(kRow)},
    {"LogEnable", RightOf(5, "Alternative"), Below(5, "Path"), Fixed(60), Fixed(kRow)},
    {"LogPackets", RightOf(5, "LogEnable"), Below(5, "Path"), Fixed(60), Fixed(kRow)},
    {"LogReveal", RightOf(5, "LogPackets"), Below(5, "Path"), FromRight(5), Fixed(kRow)},
};

void AddRow(FBLayout& layout, const RegionRow& r) {
    layout.AddRegion(r.name, r.name, r.x.value, r.x.type, r.x.reference, 1.0f, r.y.value, r.y.type, r.y.reference, 1.0f,
                     r.w.value, r.w.type, r.w.reference, 1.0f, r.h.value, r.h.type, r.h.reference, 1.0f);
}

template <size_t N>
void AddRegions(FBLayout& layout, const RegionRow (&rows)[N]) {
    for (const RegionRow& r : rows) AddRow(layout, r);
}

// The camera setup's first row after "Button1", in the table's order: each
// region's gap before it, the width the mode gives it, and whether it keeps
// to the row of the one before (the sensor's width, height and unit).
struct RowItem {
    const char* name;
    int gap, width;
    bool joined;
};
constexpr RowItem kCameraRow[] = {{"CameraFPS", 15, 130, false},   {"CameraPresets", 15, 130, false},
                                  {"SensorWidth", 24, 135, false}, {"SensorHeight", 15, 135, true},
                                  {"SensorUnits", 10, 80, true},   {"Units", 15, 205, false}};
constexpr size_t kCameraRowItems = sizeof kCameraRow / sizeof kCameraRow[0];
constexpr int kCameraRowStart = 5 + 65 + 15 + 95;  // the right edge of "Button1"
constexpr int kUnitsFromRight = 210;

// Whether the row fits a layout `width` wide as the table places it, "Units"
// at its place from the right and nothing over anything.
bool CameraRowFits(int width) {
    int x = kCameraRowStart;
    for (const RowItem& item : kCameraRow)
        if (std::string(item.name) != "Units") x += item.gap + item.width;
    return x <= width - kUnitsFromRight;
}

const RegionRow& TableRow(const char* name) {
    for (const RegionRow& r : kMainRegions)
        if (std::string(r.name) == name) return r;
    return kMainRegions[0];
}

// The settings arrow's content, in pixels.
constexpr int kSettingsWidth = 350;
constexpr int kSettingsHeight = 90;

}  // namespace

VerimastSolverLayout::VerimastSolverLayout(FBConstraint* device) : FBConstraintLayout(device) {}

void VerimastSolverLayout::FBDelete() { FBComponent::FBDelete(); }

VerimastSolver* VerimastSolverLayout::Device() const { return dynamic_cast<VerimastSolver*>(GetConstraint()); }

bool VerimastSolverLayout::FBCreate() {
    if (!FBConstraintLayout::FBCreate()) return false;
    m_mode = PanelMode::Main;

    AddRegion("MainLayout", "Verimast Tracker", 5, kFBAttachLeft, "", 1.0f, 5, kFBAttachTop, "", 1.0f, -5,
              kFBAttachRight, "", 1.0f, -5, kFBAttachBottom, "", 1.0f);
    SetControl("MainLayout", &m_mainLayout);
    SetBorder("MainLayout", kFBStandardEmbossBorder, true, false, 3, 1, 0.0f);

    BuildMainLayout();
    BuildSettingsLayout();
    BindControls();

    m_arrowHeightCache = FBArrowButton::kClosedHeight;
    FBSystem::TheOne().OnUIIdle.Add(this, static_cast<FBCallback>(&VerimastSolverLayout::RefreshPanel));
    return true;
}

void VerimastSolverLayout::FBDestroy() {
    FBSystem::TheOne().OnUIIdle.Remove(this, static_cast<FBCallback>(&VerimastSolverLayout::RefreshPanel));
    FBConstraintLayout::FBDestroy();
}

void VerimastSolverLayout::BuildMainLayout() {
    AddRegions(m_mainLayout, kMainRegions);
    m_mainLayout.SetControl("Active", &m_active);
    m_mainLayout.SetControl("Arrow", &m_settingsArrow);
    m_mainLayout.SetControl("Help", &m_helpButton);
    m_mainLayout.SetControl("About", &m_aboutButton);
    m_titleImage.Filename = "Verimast_title.png";
    m_mainLayout.SetControl("Main", &m_titleImage);
    m_settingsArrow.Caption = "Settings";
    m_settingsArrow.SetContent("Settings", &m_settingsLayout, kSettingsWidth, kSettingsHeight);
    SwitchMode();
}

void VerimastSolverLayout::BuildSettingsLayout() {
    AddRegions(m_settingsLayout, kSettingsRegions);
    m_settingsLayout.SetControl("Ports", &m_ports);
    m_settingsLayout.SetControl("Refresh", &m_refreshButton);
    m_settingsLayout.SetControl("Path", &m_savePath);
    m_settingsLayout.SetControl("Reveal", &m_revealButton);
    m_settingsLayout.SetControl("Alternative", &m_useUdp);
    m_settingsLayout.SetControl("LogEnable", &m_commLogging);
    m_settingsLayout.SetControl("LogPackets", &m_packetsLogging);
    m_settingsLayout.SetControl("LogReveal", &m_logRevealButton);
}

void VerimastSolverLayout::BindControls() {
    struct Editor {
        FBEditProperty& edit;
        const char* caption;  // null: none
        int captionWidth;     // 0: as wide as the caption
        const char* property;
    };
    const Editor editors[] = {
        {m_active, "Active", 0, "Active"},
        {m_cranePresets, "Crane Presets:", 80, "Camera Crane Presets"},
        {m_amountOfTracks, "Amount Of Tracks:", 100, "Amount Of Tracks"},
        {m_units, "Units:", 40, "Units"},
        {m_frameRate, "Camera Frame Rate:", 105, "Camera Frame Rate"},
        {m_ratePresets, nullptr, 0, "Camera Rate Presets"},
        {m_sensorWidth, "Sensor Width", 70, "Sensor Width"},
        // Wide enough for the whole caption (it was cut to "Sensor Heig...").
        {m_sensorHeight, "Sensor Height", 80, "Sensor Height"},
        {m_ports, "Serial Ports:", 0, "Avaliable Ports"},
        {m_savePath, "Auto Save Path:", 0, "Storage Path"},
        {m_useUdp, "Use UDP", 0, "Use UDP Communication"},
        {m_commLogging, "Comm Logging", 0, "Log Communicate Enable"},
        {m_packetsLogging, "Packets Logging", 0, "Log Packets Enable"},
    };
    FBConstraint* device = GetConstraint();
    for (const Editor& e : editors) {
        if (e.caption) e.edit.Caption = e.caption;
        if (e.captionWidth) e.edit.CaptionSize = e.captionWidth;
        if (device) e.edit.Property = device->PropertyList.Find(e.property);
    }
    m_amountOfTracks.Hint = "One Track is 3 meters (10 feet) long";
    m_sensorUnitsLabel.Caption = " mm ";

    using Handler = void (VerimastSolverLayout::*)(HISender, HKEvent);
    struct Button {
        FBButton& button;
        const char* caption;
        Handler handler;
    };
    const Button buttons[] = {
        {m_cameraSetupButton, "Camera Setup >", &VerimastSolverLayout::OnCameraSetup},
        {m_craneSetupButton, "Crane Setup >", &VerimastSolverLayout::OnCraneSetup},
        {m_closeSetupButton, "Close Setup <", &VerimastSolverLayout::OnCloseSetup},
        {m_selectRootButton, "Select Root", &VerimastSolverLayout::OnSelectRoot},
        {m_refreshButton, "Refresh", &VerimastSolverLayout::OnRefresh},
        {m_revealButton, "Reveal", &VerimastSolverLayout::OnReveal},
        {m_logRevealButton, "Log Reveal", &VerimastSolverLayout::OnLogReveal},
        {m_helpButton, "Help", &VerimastSolverLayout::OnHelp},
        {m_aboutButton, "About", &VerimastSolverLayout::OnAbout},
    };
    for (const Button& b : buttons) {
        b.button.Caption = b.caption;
        b.button.OnClick.Add(this, static_cast<FBCallback>(b.handler));
    }
}

// On a layout too narrow for the camera setup's row, its regions wrap onto
// rows below, none over another or past the edge, and the title image moves
// down below them; `wrapWidth` 0 puts back the table's one row.
void VerimastSolverLayout::PlaceCameraRow(int wrapWidth) {
    if (wrapWidth == m_cameraRowWidth) return;
    FBLayout& row = m_mainLayout;
    for (const RowItem& item : kCameraRow) row.RemoveRegion(item.name);
    row.RemoveRegion("Main");
    const char* last = "CameraFPS";
    if (wrapWidth == 0) {
        for (const RowItem& item : kCameraRow) AddRow(row, TableRow(item.name));
    } else {
        int x = kCameraRowStart, y = 5;
        for (size_t i = 0; i < kCameraRowItems; ++i) {
            const RowItem& item = kCameraRow[i];
            int left = x + item.gap;
            if (!item.joined) {
                int group = item.width;
                for (size_t j = i + 1; j < kCameraRowItems && kCameraRow[j].joined; ++j)
                    group += kCameraRow[j].gap + kCameraRow[j].width;
                if (left + group > wrapWidth - 5 && x > 5) {
                    y += kRow + 5;
                    left = 5;
                }
            }
            AddRow(row, {item.name, FromLeft(left), FromTop(y), Fixed(item.width), Fixed(kRow)});
            x = left + item.width;
            last = item.name;
        }
    }
    RegionRow main = TableRow("Main");
    main.y = Below(5, last);
    AddRow(row, main);
    row.SetControl("Main", &m_titleImage);
    m_cameraRowWidth = wrapWidth;
}

void VerimastSolverLayout::SwitchMode() {
    FBLayout& row = m_mainLayout;
    const int width = row.GetLayoutWidth();
    PlaceCameraRow(m_mode == PanelMode::CameraSetup && width > 0 && !CameraRowFits(width) ? width : 0);
    const char* cleared[] = {"Button2",      "CameraFPS",   "CameraPresets", "SensorWidth",
                             "SensorHeight", "SensorUnits", "Units"};
    for (const char* region : cleared) row.ClearControl(region);
    switch (m_mode) {
        case PanelMode::Main:
            row.SetControl("Button1", &m_cameraSetupButton);
            row.SetControl("Button2", &m_craneSetupButton);
            break;
        case PanelMode::CameraSetup:
            row.SetControl("Button1", &m_closeSetupButton);
            row.SetControl("CameraFPS", &m_frameRate);
            row.SizeRegion("CameraFPS", 130, kRow);
            row.SetControl("CameraPresets", &m_ratePresets);
            row.SizeRegion("CameraPresets", 130, kRow);
            row.SetControl("SensorWidth", &m_sensorWidth);
            row.SetControl("SensorHeight", &m_sensorHeight);
            row.SetControl("SensorUnits", &m_sensorUnitsLabel);
            row.SetControl("Units", &m_units);
            break;
        case PanelMode::CraneSetup:
            row.SetControl("Button1", &m_closeSetupButton);
            row.SetControl("CameraFPS", &m_cranePresets);
            row.SizeRegion("CameraFPS", 250, kRow);
            row.SetControl("CameraPresets", &m_amountOfTracks);
            row.SizeRegion("CameraPresets", 250, kRow);
            row.SetControl("SensorWidth", &m_selectRootButton);
            break;
    }
    // The resized regions show at once, not at the host's next layout pass.
    row.Restructure(false);
}

void VerimastSolverLayout::RefreshPanel(HISender, HKEvent) {
    // A panel made narrower or wider since its mode was chosen.
    const int width = m_mainLayout.GetLayoutWidth();
    if (m_mode == PanelMode::CameraSetup && width > 0 && (CameraRowFits(width) ? 0 : width) != m_cameraRowWidth)
        SwitchMode();
    if (FBConstraint* device = GetConstraint()) {
        if (FBProperty* units = device->PropertyList.Find("Units")) {
            int value = units->AsInt();
            if (value != m_unitsCache) {
                if (value == kUnitsMetric) m_sensorUnitsLabel.Caption = " mm ";
                if (value == kUnitsImperial) m_sensorUnitsLabel.Caption = " inches ";
                m_unitsCache = value;
            }
        }
    }
    int height = m_settingsArrow.Height;
    if (height != m_arrowHeightCache) {
        // Closed, the arrow goes back to the bottom row where it was built, beside "Help" and "About".
        m_mainLayout.MoveRegion("Arrow", 5, height <= FBArrowButton::kClosedHeight ? -kBottomRow : -(height + 5));
        m_mainLayout.Restructure(false);
        m_arrowHeightCache = height;
    }
}

void VerimastSolverLayout::OnCameraSetup(HISender, HKEvent) {
    m_mode = PanelMode::CameraSetup;
    SwitchMode();
}

void VerimastSolverLayout::OnCraneSetup(HISender, HKEvent) {
    m_mode = PanelMode::CraneSetup;
    SwitchMode();
}

void VerimastSolverLayout::OnCloseSetup(HISender, HKEvent) {
    m_mode = PanelMode::Main;
    SwitchMode();
}

void VerimastSolverLayout::OnSelectRoot(HISender, HKEvent) {
    if (VerimastSolver* d = Device()) d->SelectRoot();
}

void VerimastSolverLayout::OnRefresh(HISender, HKEvent) {
    if (VerimastSolver* d = Device()) d->Refresh.Trigger();
}

void VerimastSolverLayout::OnReveal(HISender, HKEvent) {
    VerimastSolver* d = Device();
    if (!d) return;
    RevealFolder(d->StoragePath.GetData().str(), "folder");
}

void VerimastSolverLayout::OnLogReveal(HISender, HKEvent) {
    if (VerimastSolver* d = Device()) d->LogCommunicateReveal.Trigger();
}

void VerimastSolverLayout::OnHelp(HISender, HKEvent) {
    if (VerimastSolver* d = Device()) d->Help.Trigger();
}

void VerimastSolverLayout::OnAbout(HISender, HKEvent) {
    if (VerimastSolver* d = Device()) d->About.Trigger();
}
