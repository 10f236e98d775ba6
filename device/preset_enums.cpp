#include "preset_enums.h"

#include <cstdio>

using namespace ORSDK2015;

namespace {

template <class ItemText>
void Fill(FBPropertyEnum& property, size_t count, ItemText text) {
    property.BeginChange();
    FBStringList* items = property.GetEnumStringList(true);
    items->Clear();
    for (size_t i = 0; i < count; ++i) items->Add(text(i).c_str(), std::intptr_t(i));
    if (items->GetCount() == 0) items->Add("No Presets Avaliable");
    property.EndChange();
    property.NotifyEnumStringListChanged();
}

}  // namespace

void FillRateEnum(FBPropertyEnum& property, const PresetLibrary& library) {
    Fill(property, library.cameraRates.size(), [&](size_t i) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2lf", library.cameraRates[i]);
        return std::string(text);
    });
}

void FillCraneEnum(FBPropertyEnum& property, const PresetLibrary& library) {
    Fill(property, library.cranePresets.size(), [&](size_t i) { return std::string(library.cranePresets[i].name); });
}
