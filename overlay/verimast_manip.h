// VerimastManip: the viewer manipulator that draws the status panel of the
// first Verimast device in the scene over the host's viewer, shows the HUD
// messages one at a time, selects the device on a click and draws the crane
// rig's stabilisation debug points.
#pragma once

#include <fbsdk/fbsdk.h>

#include <string>

class VerimastSolver;

class VerimastManip : public ORSDK2015::FBManipulator {
    FBSDK_DECLARE_CLASS(VerimastManip, ORSDK2015::FBManipulator)

public:
    explicit VerimastManip(const char* name);

    void FBDelete() override { FBComponent::FBDelete(); }
    bool FBCreate() override;
    void FBDestroy() override { FBComponent::FBDestroy(); }
    bool ViewInput(int x, int y, ORSDK2015::FBInputType action, int button, int modifier) override;
    void ViewExpose() override;

    // The creation function the plug-in registers under "Verimast Manip".
    static ORSDK2015::HIObject Create(ORSDK2015::HIObject parent, const char* name, void* data);

private:
    void DrawLiveView(VerimastSolver& device);
    void DrawOfflineView(VerimastSolver& device, bool fontsFound);
    void DrawMessageLine();
    void DrawDebugPoints(VerimastSolver& device);

    ORSDK2015::FBSystem m_system;
    std::string m_message;
    ORSDK2015::FBTime m_messageDuration;
    ORSDK2015::FBTime m_messageStart;
};
