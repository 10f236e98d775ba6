// Crane and camera-rate presets, read once per device from VerimastPresets.xml.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BeamLimits {
    float min;     // cm: smallest extension
    float max;     // cm: largest extension
    float border;  // cm: distance from the parent section at zero extension
};

// A plain fixed-size record: the rig copies it whole when a model loads.
struct CranePreset {
    CranePreset();

    int32_t columnsCount;        // jointColumn1..3
    int32_t beamsCount;          // jointBeam1..4
    float maxTilt;               // degrees either way
    int32_t tracksSupport;       // > 0: the model has track segments
    float heightOnGround;        // cm
    float heightOnTracks;        // cm
    float cameraPivotOffset[3];  // cm
    BeamLimits beams[4];
    char name[64];
    char modelPath[260];  // relative to the presets folder, begins with a backslash
};

struct PresetLibrary {
    std::vector<double> cameraRates;        // fps, file order
    std::vector<CranePreset> cranePresets;  // file order; index 0 is the "none" placeholder
    int defaultRateIndex = -1;              // index in cameraRates of the preset Default names; noted, not applied

    // Null for an index outside the list.
    const CranePreset* GetCranePreset(int index) const;
};

// Receives trace lines (each ends with a newline).
using PresetTrace = void (*)(const char* line);

// "<folder>\VerimastPresets.xml" with the platform's separator.
std::string PresetsFilePath(const std::string& folder);

// Fills `library` from the file; failures go to `trace`, never to the caller.
// What was read before a failure stays.
void LoadPresets(PresetLibrary& library, const std::string& path, PresetTrace trace);

// Copies `text` into a field of `size` bytes, cut at a UTF-8 character
// boundary; false when it was cut.
bool CopyBounded(char* field, size_t size, const char* text);
