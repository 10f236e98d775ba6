// Reads the file it is given as a presets file and as a crane offsets file,
// for a memory checker to watch: the file's damage must not take either
// reader outside the memory it owns. Exit 0 when both finished.
#include <cstdio>

#include "calibration.h"
#include "preset_library.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xml_load_probe FILE\n");
        return 2;
    }
    PresetLibrary library;
    LoadPresets(library, argv[1], [](const char* line) { std::fputs(line, stdout); });
    CraneOffsets offsets;
    std::printf("crane offsets: %d\n", int(LoadCraneOffsets(argv[1], offsets)));
    return 0;
}
