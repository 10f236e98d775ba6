// The settings arrow of the device panel.
#pragma once

#include <fbsdk/fbsdk.h>

// The host's arrow button under the panel's own class. Its Refresh and
// ViewInput hand straight on to the host's, which opens and closes it.
class MyArrow : public ORSDK2015::FBArrowButton {
    FBSDK_DECLARE_CLASS(MyArrow, ORSDK2015::FBArrowButton)

public:
    void Refresh(bool now) override;
    bool ViewInput(int mouseX, int mouseY, ORSDK2015::FBInputType action, int buttonKey, int modifier) override;
};
