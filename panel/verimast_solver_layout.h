// VerimastSolverLayout: the device's panel in the host. A first row that
// changes with the mode (two setup buttons, the camera setup row, the crane
// setup row), the title image, the "Settings" arrow with connection and
// logging controls, and "Help" and "About". Every control edits a device
// property or runs a device operation; the panel keeps only its mode and
// two cached values. All of it runs on the host's user-interface thread.
#pragma once

#include <fbsdk/fbsdk.h>

#include "my_arrow.h"

class VerimastSolver;

enum class PanelMode { Main = 0, CameraSetup = 1, CraneSetup = 2 };

class VerimastSolverLayout : public ORSDK2015::FBConstraintLayout {
    FBSDK_DECLARE_CLASS(VerimastSolverLayout, ORSDK2015::FBConstraintLayout)

public:
    explicit VerimastSolverLayout(ORSDK2015::FBConstraint* device);

    void FBDelete() override;
    bool FBCreate() override;
    void FBDestroy() override;

    // Fills the first row for the current mode.
    void SwitchMode();
    // Idle-time refresh: the sensor units label and the arrow's room.
    void RefreshPanel(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);

    PanelMode Mode() const { return m_mode; }

private:
    VerimastSolver* Device() const;
    void BuildMainLayout();
    void BuildSettingsLayout();
    void BindControls();
    void PlaceCameraRow(int wrapWidth);

    void OnCameraSetup(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void OnCraneSetup(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void OnCloseSetup(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void OnSelectRoot(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void OnRefresh(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void OnReveal(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void OnLogReveal(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void OnHelp(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);
    void OnAbout(ORSDK2015::HISender sender, ORSDK2015::HKEvent event);

    ORSDK2015::FBLayout m_mainLayout;
    ORSDK2015::FBImageContainer m_titleImage;
    MyArrow m_settingsArrow;
    ORSDK2015::FBEditProperty m_active;
    ORSDK2015::FBButton m_cameraSetupButton;
    ORSDK2015::FBButton m_craneSetupButton;
    ORSDK2015::FBButton m_closeSetupButton;
    ORSDK2015::FBEditProperty m_cranePresets;
    ORSDK2015::FBEditProperty m_amountOfTracks;
    ORSDK2015::FBButton m_selectRootButton;
    ORSDK2015::FBEditProperty m_units;
    ORSDK2015::FBEditProperty m_frameRate;
    ORSDK2015::FBEditProperty m_ratePresets;
    ORSDK2015::FBEditProperty m_sensorWidth;
    ORSDK2015::FBEditProperty m_sensorHeight;
    ORSDK2015::FBLabel m_sensorUnitsLabel;
    ORSDK2015::FBLayout m_settingsLayout;
    ORSDK2015::FBEditProperty m_ports;
    ORSDK2015::FBButton m_refreshButton;
    ORSDK2015::FBEditProperty m_savePath;
    ORSDK2015::FBButton m_revealButton;
    ORSDK2015::FBEditProperty m_useUdp;
    ORSDK2015::FBEditProperty m_commLogging;
    ORSDK2015::FBEditProperty m_packetsLogging;
    ORSDK2015::FBButton m_logRevealButton;
    ORSDK2015::FBButton m_helpButton;
    ORSDK2015::FBButton m_aboutButton;
    PanelMode m_mode = PanelMode::Main;
    int m_arrowHeightCache = ORSDK2015::FBArrowButton::kClosedHeight;
    int m_unitsCache = 0;
    int m_cameraRowWidth = 0;  // the width the camera setup's row was wrapped for; 0: the one-row table
};
