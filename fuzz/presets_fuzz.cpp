// Arbitrary bytes as the presets file. Properties, not outputs: the reader
// never fails the process, every text field it fills is terminated inside its
// field, every count and length is one a crane can have, every rate a rate,
// and each trace line it writes is bounded and ends with a line feed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input_file.h"
#include "preset_library.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void TraceLine(const char* line) {
    size_t n = std::strlen(line);
    // Bounded and ended; a name may itself hold a line feed, so only the end is checked.
    Check(n > 0 && n < 512 && line[n - 1] == '\n');
}

// Terminated inside the field: a bounded copy, whatever the file held. (Where
// a cut falls depends on the source text, which bytes as invalid as a
// fuzzer's may leave no character boundary to fall on.)
void CheckLength(float cm) { Check(std::isfinite(cm) && std::fabs(cm) <= 100000.0f); }

template <size_t N>
void CheckField(const char (&field)[N]) {
    Check(std::memchr(field, '\0', N) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_input::Write("presets", data, size);

    PresetLibrary library;
    LoadPresets(library, path, TraceLine);
    Check(library.defaultRateIndex >= -1 && library.defaultRateIndex < int(library.cameraRates.size()));
    for (size_t i = 0; i < library.cranePresets.size(); ++i) {
        const CranePreset& c = library.cranePresets[i];
        CheckField(c.name);
        CheckField(c.modelPath);
        Check(c.columnsCount >= 0 && c.columnsCount <= 3 && c.beamsCount >= 0 && c.beamsCount <= 4);
        for (float cm : {c.heightOnGround, c.heightOnTracks, c.cameraPivotOffset[0], c.cameraPivotOffset[1],
                         c.cameraPivotOffset[2]})
            CheckLength(cm);
        for (const BeamLimits& b : c.beams) {
            CheckLength(b.min);
            CheckLength(b.max);
            CheckLength(b.border);
        }
        Check(library.GetCranePreset(int(i)) == &c);
    }
    for (double rate : library.cameraRates) Check(std::isfinite(rate) && rate >= 0.0 && rate <= 1000.0);
    Check(library.GetCranePreset(-1) == nullptr);
    Check(library.GetCranePreset(int(library.cranePresets.size())) == nullptr);
    return 0;
}
