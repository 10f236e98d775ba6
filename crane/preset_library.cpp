#include "preset_library.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <tinyxml.h>

#include "verimast/file_names.h"
#include "xml_file.h"

CranePreset::CranePreset()
    : columnsCount(0),
      beamsCount(0),
      maxTilt(55.0f),
      tracksSupport(0),
      heightOnGround(0.0f),
      heightOnTracks(0.0f),
      cameraPivotOffset{0.0f, 0.0f, 0.0f} {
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

#if defined(__GNUC__)
void Trace(PresetTrace trace, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif
void Trace(PresetTrace trace, const char* format, ...) {
    if (!trace) return;
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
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

// Where a value is read, for the trace lines that say which field of which
// preset of which file is wrong.
struct Source {
    PresetTrace trace;
    const char* path;
    const char* preset;
};

// Lengths of a crane in cm: a kilometre is far beyond any crane and well
// inside what a float holds to the millimetre.
constexpr double kMaxLength = 100000.0;
// Frames per second; 0 is the file's "custom rate" placeholder.
constexpr double kMaxRate = 1000.0;

void OutOfRange(const Source& at, const char* element, const char* attribute, const char* text, const char* range,
                const char* used) {
    Trace(at.trace, "[WARNING] crane preset \"%s\": %s %s=\"%s\" is out of range %s, %s used (in %s)\n", at.preset,
          element, attribute, text, range, used, at.path);
}

// A double attribute as TinyXML reads it, held within +-kMaxLength; a
// value outside (or not finite) leaves the field's default.
float AttrLength(const Source& at, const TiXmlElement* e, const char* element, const char* name, float fallback) {
    double v = fallback;
    if (!e || e->QueryDoubleAttribute(name, &v) != TIXML_SUCCESS) return fallback;
    if (std::isfinite(v) && std::fabs(v) <= kMaxLength) return float(v);
    char used[32];
    std::snprintf(used, sizeof used, "%g", double(fallback));
    OutOfRange(at, element, name, e->Attribute(name), "-100000 to 100000 cm", used);
    return fallback;
}

// The integer TinyXML's "%d" reads (a leading number, the rest ignored),
// without the undefined overflow: false when there is no number or it does
// not fit in an int.
bool LeadingInt(const char* text, int& value, bool& overflow) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    overflow = false;
    if (end == text) return false;
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        overflow = true;
        return false;
    }
    value = int(v);
    return true;
}

// An integer attribute held to lo..hi; outside, the field keeps its default.
int AttrCount(const Source& at, const TiXmlElement* e, const char* element, const char* name, int fallback, int lo,
              int hi) {
    const char* text = e ? e->Attribute(name) : nullptr;
    int v = fallback;
    bool overflow = false;
    if (!text || (!LeadingInt(text, v, overflow) && !overflow)) return fallback;
    if (!overflow && v >= lo && v <= hi) return v;
    char range[32], used[16];
    std::snprintf(range, sizeof range, "%d to %d", lo, hi);
    std::snprintf(used, sizeof used, "%d", fallback);
    OutOfRange(at, element, name, text, range, used);
    return fallback;
}

// The beam section a Beam names; 0 (ignored) for anything but a number.
int BeamId(const TiXmlElement& b) {
    const char* text = b.Attribute("id");
    int id = 0;
    bool overflow = false;
    return text && LeadingInt(text, id, overflow) ? id : 0;
}

CranePreset ReadCrane(const TiXmlElement& p, PresetTrace trace, const char* file) {
    CranePreset c;
    if (const char* name = p.Attribute("Name"); name && !CopyBounded(c.name, sizeof c.name, name))
        Trace(trace, "[WARNING] crane preset name longer than 63 characters, cut: %s (in %s)\n", name, file);
    const Source at{trace, file, c.name};
    if (const TiXmlElement* model = p.FirstChildElement("Model")) {
        if (const char* path = model->Attribute("Path"); path && !CopyBounded(c.modelPath, sizeof c.modelPath, path))
            Trace(trace, "[WARNING] crane model path longer than 259 characters, cut: %s (in %s)\n", path, file);
    }
    c.tracksSupport = AttrCount(at, p.FirstChildElement("Tracks"), "Tracks", "Support", 0, INT32_MIN, INT32_MAX);
    const TiXmlElement* height = p.FirstChildElement("Height");
    c.heightOnGround = AttrLength(at, height, "Height", "OnGround", 0.0f);
    c.heightOnTracks = AttrLength(at, height, "Height", "OnTracks", 0.0f);
    c.columnsCount = AttrCount(at, p.FirstChildElement("Columns"), "Columns", "Count", 0, 0, 3);
    if (const TiXmlElement* beams = p.FirstChildElement("Beams")) {
        c.beamsCount = AttrCount(at, beams, "Beams", "Count", 0, 0, 4);
        WalkPresets(beams, "Beam", [&](const TiXmlElement& b) {
            int id = BeamId(b);
            BeamLimits limits{AttrLength(at, &b, "Beam", "min", 0.0f), AttrLength(at, &b, "Beam", "max", 1.0f),
                              AttrLength(at, &b, "Beam", "border", 200.0f)};
            if (id >= 1 && id <= 4) c.beams[id - 1] = limits;
        });
    }
    if (const TiXmlElement* pivot = p.FirstChildElement("CameraPivotOffset")) {
        c.cameraPivotOffset[0] = AttrLength(at, pivot, "CameraPivotOffset", "X", 0.0f);
        c.cameraPivotOffset[1] = AttrLength(at, pivot, "CameraPivotOffset", "Y", 0.0f);
        c.cameraPivotOffset[2] = AttrLength(at, pivot, "CameraPivotOffset", "Z", 0.0f);
    }
    return c;
}

}  // namespace

void LoadPresets(PresetLibrary& library, const std::string& path, PresetTrace trace) {
    library.cameraRates.clear();
    library.cranePresets.clear();
    library.defaultRateIndex = -1;

    const char* file = path.c_str();
    if (NVerimast::KindOf(path) == NVerimast::EPathKind::kMissing) {
        Trace(trace, "[ERROR] while loading presets file - %s (%s)\n", "Verimast presets file is not found!", file);
        return;
    }
    TiXmlDocument doc;
    std::string why;
    if (!LoadXmlFile(doc, path, &why)) {
        Trace(trace, "[ERROR] while loading presets file - %s\n", why.c_str());
        return;
    }
    const TiXmlElement* rates = doc.FirstChildElement("CameraRatePresets");
    const TiXmlElement* cranes = doc.FirstChildElement("CranePresets");
    if (!rates && !cranes) {
        const TiXmlElement* top = doc.FirstChildElement();
        Trace(trace,
              "[ERROR] while loading presets file - the top element is <%s>, not CameraRatePresets or "
              "CranePresets (%s)\n",
              top ? top->Value() : "", file);
        return;
    }

    if (rates) {
        const char* defaultName = rates->Attribute("Default");
        // Not reset between presets: a preset without a usable Value repeats the last one read.
        double value = 0.0;
        WalkPresets(rates, "preset", [&](const TiXmlElement& p) {
            const char* name = p.Attribute("Name");
            double read = value;
            if (p.QueryDoubleAttribute("Value", &read) == TIXML_SUCCESS) {
                if (std::isfinite(read) && read >= 0.0 && read <= kMaxRate)
                    value = read;
                else
                    Trace(trace,
                          "[WARNING] camera rate preset \"%s\": Value=\"%s\" is out of range 0 to 1000 fps, "
                          "%.2lf used (in %s)\n",
                          name ? name : "", p.Attribute("Value"), value, file);
            }
            if (!name || !*name) return;
            if (defaultName && std::strcmp(name, defaultName) == 0)
                library.defaultRateIndex = int(library.cameraRates.size());
            library.cameraRates.push_back(value);
        });
    }
    if (cranes)
        WalkPresets(cranes, "preset",
                    [&](const TiXmlElement& p) { library.cranePresets.push_back(ReadCrane(p, trace, file)); });
}
