// The type id is taken with the plug-in's others, in their fixed order.
#include "my_arrow.h"

using namespace ORSDK2015;

void MyArrow::Refresh(bool now) { FBArrowButton::Refresh(now); }

bool MyArrow::ViewInput(int mouseX, int mouseY, FBInputType action, int buttonKey, int modifier) {
    return FBArrowButton::ViewInput(mouseX, mouseY, action, buttonKey, modifier);
}
