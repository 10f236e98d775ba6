// Rigs built from the shipped crane models and presets, as the device binds
// them: every main joint the model carries is found, at its rest translation.
#pragma once

#include <string>

#include "crane_models.h"
#include "crane_rig.h"
#include "preset_library.h"

namespace rigtest {

inline const PresetLibrary& ShippedPresets() {
    static PresetLibrary lib = [] {
        PresetLibrary l;
        LoadPresets(l, PresetsFilePath(VERIMAST_ASSETS_DIR), nullptr);
        return l;
    }();
    return lib;
}

// The model a preset's "\Models\name" path names; null when not shipped.
inline const CraneModel* ModelOf(const CranePreset& preset) {
    static const std::vector<CraneModel> models = ShippedCraneModels();
    std::string path = preset.modelPath;
    std::string file = path.substr(path.find_last_of('\\') + 1);
    for (const CraneModel& m : models)
        if (m.fileName == file) return &m;
    return nullptr;
}

inline void Bind(CraneRig& rig, const CranePreset& preset, const CraneModel& model) {
    rig = CraneRig();
    rig.preset = preset;
    rig.loaded = true;
    for (int i = 0; i < kMainJointCount; ++i) {
        int n = model.Find(kCraneJointNames[i]);
        rig.found[i] = n >= 0;
        if (n < 0) continue;
        const rig::Vec3& t = model.nodes[size_t(n)].translation;
        const double translation[3] = {t.x, t.y, t.z}, rotation[3] = {0, 0, 0};
        rig.CaptureRest(i, translation, rotation);
        if (JointExposesTranslation(i)) {
            rig.translation[i][0] = t.x;
            rig.translation[i][1] = t.y;
            rig.translation[i][2] = t.z;
        }
    }
    rig.SetTrackPosition(0.0);
}

// Preset `index` of the shipped file bound to its model.
inline CraneRig BoundRig(int index) {
    CraneRig rig;
    const CranePreset* preset = ShippedPresets().GetCranePreset(index);
    if (preset && ModelOf(*preset)) Bind(rig, *preset, *ModelOf(*preset));
    return rig;
}

}  // namespace rigtest
