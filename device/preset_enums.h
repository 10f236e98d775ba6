// Fills the device's preset enumerations from the presets library.
#pragma once

#include <fbsdk/fbsdk.h>

#include "preset_library.h"

// Items "%.2lf" of each rate, reference value = index; "No Presets Avaliable" when empty.
void FillRateEnum(ORSDK2015::FBPropertyEnum& property, const PresetLibrary& library);
// Items = crane preset names, reference value = index; "No Presets Avaliable" when empty.
void FillCraneEnum(ORSDK2015::FBPropertyEnum& property, const PresetLibrary& library);
