#include "preset_library.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <tinyxml.h>

#include "xml_file.h"

CranePreset::CranePreset()
    : columnsCount(0), beamsCount(0), maxTilt(55.0f), tracksSupport(0), heightOnGround(0.0f),
      heightOnTracks(0.0f), cameraPivotOffset{0.0f, 0.0f, 0.0f} {
    for (BeamLimits& b : beams) b = {0.0f, 1.0f, 100.0f};
    name[0] = '\0';
    modelPath[0] = '\0';
}

const CranePreset* PresetLibrary::GetCranePreset(int index) const {
    if (index < 0 || size_t(index) >= cranePresets.size()) return nullptr;
    return &cranePresets[size_t(index)];
}

std::string PresetsFilePath(const std::string& folder) {
#if defined(_WIN32)
    return folder + "\\VerimastPresets.xml";
#else
    return folder + "/VerimastPresets.xml";
#endif
}

bool CopyBounded(char* field, size_t size, const char* text) {
    size_t len = std::strlen(text);
    if (len < size) {
        std::memcpy(field, text, len + 1);
        return true;
    }
    size_t cut = size - 1;
    // Never split a multi-byte character: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::memcpy(field, text, cut);
    field[cut] = '\0';
    return false;
}

namespace {

void Trace(PresetTrace trace, const char* format, const char* text) {
    if (!trace) return;
    char line[512];
    int n = std::snprintf(line, sizeof line, format, text);
    // A cut line keeps its line end, so the next trace line starts on its own.
    if (n >= int(sizeof line)) line[sizeof line - 2] = '\n';
    trace(line);
}

// The first child element named `first`, then every following sibling element
// whatever its name: files in the field rely on that walk.
template <class F>
void WalkPresets(const TiXmlElement* parent, const char* first, F&& visit) {
    for (const TiXmlElement* e = parent->FirstChildElement(first); e; e = e->NextSiblingElement()) visit(*e);
}

float AttrFloat(const TiXmlElement* e, const char* name, float fallback) {
    double v = fallback;
    if (e) e->QueryDoubleAttribute(name, &v);
    return float(v);
}

int AttrInt(const TiXmlElement* e, const char* name, int fallback) {
    int v = fallback;
    if (e) e->QueryIntAttribute(name, &v);
    return v;
}

CranePreset ReadCrane(const TiXmlElement& p, PresetTrace trace) {
    CranePreset c;
    if (const char* name = p.Attribute("Name"); name && !CopyBounded(c.name, sizeof c.name, name))
        Trace(trace, "[WARNING] crane preset name longer than 63 characters, cut: %s\n", name);
    if (const TiXmlElement* model = p.FirstChildElement("Model")) {
        if (const char* path = model->Attribute("Path"); path && !CopyBounded(c.modelPath, sizeof c.modelPath, path))
            Trace(trace, "[WARNING] crane model path longer than 259 characters, cut: %s\n", path);
    }
    c.tracksSupport = AttrInt(p.FirstChildElement("Tracks"), "Support", 0);
    const TiXmlElement* height = p.FirstChildElement("Height");
    c.heightOnGround = AttrFloat(height, "OnGround", 0.0f);
    c.heightOnTracks = AttrFloat(height, "OnTracks", 0.0f);
    c.columnsCount = AttrInt(p.FirstChildElement("Columns"), "Count", 0);
    if (const TiXmlElement* beams = p.FirstChildElement("Beams")) {
        c.beamsCount = AttrInt(beams, "Count", 0);
        WalkPresets(beams, "Beam", [&](const TiXmlElement& b) {
            int id = AttrInt(&b, "id", 0);
            BeamLimits limits{AttrFloat(&b, "min", 0.0f), AttrFloat(&b, "max", 1.0f), AttrFloat(&b, "border", 200.0f)};
            if (id >= 1 && id <= 4) c.beams[id - 1] = limits;
        });
    }
    if (const TiXmlElement* pivot = p.FirstChildElement("CameraPivotOffset")) {
        c.cameraPivotOffset[0] = AttrFloat(pivot, "X", 0.0f);
        c.cameraPivotOffset[1] = AttrFloat(pivot, "Y", 0.0f);
        c.cameraPivotOffset[2] = AttrFloat(pivot, "Z", 0.0f);
    }
    return c;
}

}  // namespace

void LoadPresets(PresetLibrary& library, const std::string& path, PresetTrace trace) {
    library.cameraRates.clear();
    library.cranePresets.clear();
    library.defaultRateIndex = -1;

    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        Trace(trace, "[ERROR] while loading presets file - %s\n", "Verimast presets file is not found!");
        return;
    }
    TiXmlDocument doc;
    if (!LoadXmlFile(doc, path)) {
        Trace(trace, "[ERROR] while loading presets file - %s\n", doc.ErrorDesc());
        return;
    }

    if (const TiXmlElement* rates = doc.FirstChildElement("CameraRatePresets")) {
        const char* defaultName = rates->Attribute("Default");
        // Not reset between presets: a preset without a usable Value repeats the last one read.
        double value = 0.0;
        WalkPresets(rates, "preset", [&](const TiXmlElement& p) {
            const char* name = p.Attribute("Name");
            p.QueryDoubleAttribute("Value", &value);
            if (!name || !*name) return;
            if (defaultName && std::strcmp(name, defaultName) == 0) library.defaultRateIndex = int(library.cameraRates.size());
            library.cameraRates.push_back(value);
        });
    }
    if (const TiXmlElement* cranes = doc.FirstChildElement("CranePresets"))
        WalkPresets(cranes, "preset", [&](const TiXmlElement& p) { library.cranePresets.push_back(ReadCrane(p, trace)); });
}
