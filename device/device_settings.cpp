// The settings file "@VerimastTracker.txt", the sensor size, and the
// reactions to property changes.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "property_table.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

namespace {

constexpr double kInchesPerMm = 0.0393701;
constexpr double kMmPerInch = 25.4;

std::string IntText(int v) { return std::to_string(v); }
std::string DoubleText(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%lf", v);
    return t;
}

// A stored value is the whole text (spaces around it aside): "25fps" or
// "1e999" is no rate, and taking what it begins with would hide the damage.
bool ParseInt(const char* text, int& value) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    return true;
}
bool ParseDouble(const char* text, double& value) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// A stored value that is not what its property holds: the property keeps its
// value (the initial one at creation) and the trace says where to look.
void TraceRefused(FBConfigFile& file, const KeptSetting& k, const char* text, const char* what,
                  const std::string& kept) {
    FBTrace("Verimast settings: %s/%s = \"%.80s\" in %s is not %s; keeping %s\n", k.section, k.key, text,
            file.GetPath(), what, kept.c_str());
}

void ExchangeBool(FBConfigFile& file, bool write, const KeptSetting& k, FBPropertyBool& p) {
    const std::string current = IntText(p.GetData() ? 1 : 0);
    if (write) {
        file.Set(k.section, k.key, current.c_str(), k.comment);
        return;
    }
    const char* text = file.Get(k.section, k.key, current.c_str());
    int v = 0;
    if (ParseInt(text, v))
        p.SetPropertyValue(v > 0);
    else
        TraceRefused(file, k, text, "a number (above 0 for on)", current);
}

void ExchangeInt(FBConfigFile& file, bool write, const KeptSetting& k, FBPropertyInt& p) {
    const std::string current = IntText(p.GetData());
    if (write) {
        file.Set(k.section, k.key, current.c_str(), k.comment);
        return;
    }
    const char* text = file.Get(k.section, k.key, current.c_str());
    int v = 0;
    if (!ParseInt(text, v)) {
        TraceRefused(file, k, text, "a whole number", current);
        return;
    }
    // A stored value outside the limits would otherwise bypass them.
    if (p.HasMinMax()) v = int(std::fmin(std::fmax(v, p.GetMin()), p.GetMax()));
    p.SetPropertyValue(v);
}

// Reads a double within the row's range into value; false: refused (and traced).
bool ReadDouble(FBConfigFile& file, const KeptSetting& k, double current, double& value) {
    const std::string kept = DoubleText(current);
    const char* text = file.Get(k.section, k.key, kept.c_str());
    if (ParseDouble(text, value) && k.range.Holds(value)) return true;
    TraceRefused(file, k, text, k.range.what, kept);
    return false;
}

void ExchangeDouble(FBConfigFile& file, bool write, const KeptSetting& k, FBPropertyDouble& p) {
    double v = 0.0;
    if (write)
        file.Set(k.section, k.key, DoubleText(p.GetData()).c_str(), k.comment);
    else if (ReadDouble(file, k, p.GetData(), v))
        p.SetPropertyValue(v);
}

void ExchangeSeconds(FBConfigFile& file, bool write, const KeptSetting& k, FBPropertyTime& p) {
    double seconds = p.GetData().GetSecondDouble();
    if (write) {
        file.Set(k.section, k.key, DoubleText(seconds).c_str(), k.comment);
    } else if (ReadDouble(file, k, seconds, seconds)) {
        FBTime t;
        t.SetSecondDouble(seconds);
        p.SetPropertyValue(t);
    }
}

void ExchangeText(FBConfigFile& file, bool write, const KeptSetting& k, FBPropertyString& p) {
    if (write)
        file.Set(k.section, k.key, p.GetData().c_str(), k.comment);
    else
        p.SetPropertyValue(file.Get(k.section, k.key, p.GetData().c_str()));
}

// The items of a list as a refusal names them: "\"A\" or \"B\"".
std::string ItemChoice(FBStringList& items) {
    std::string choice;
    for (int i = 0; i < items.GetCount(); ++i) choice += std::string(i ? " or \"" : "\"") + items.GetAt(i) + "\"";
    return choice;
}

// Whether a row written once used may stay out of the file: it holds its
// initial value and the file never had the key.
bool LeftOut(FBConfigFile& file, const PropertyRow& row, FBProperty& p) {
    return (row.kept.also & kOnceUsed) && p.AsInt() == int(row.initial.number[0]) &&
           !file.Get(row.kept.section, row.kept.key, nullptr);
}

}  // namespace

void VerimastSolver::ExchangeSettings(FBConfigFile& file, bool write, FBProperty* only) {
    for (const PropertyRow* row : KeptRows()) {
        FBProperty& p = row->member.of(*this);
        if (only && only != &p) continue;
        if (write && LeftOut(file, *row, p)) continue;
        ExchangeSetting(file, write, row->kept, p);
        if (row->kept.also & kThenApplySensorSize) ApplySensorSize();
    }
}

void VerimastSolver::ExchangeSetting(FBConfigFile& file, bool write, const KeptSetting& k, FBProperty& p) {
    switch (k.travel) {
        case ETravel::kBool: ExchangeBool(file, write, k, static_cast<FBPropertyBool&>(p)); break;
        case ETravel::kInt: ExchangeInt(file, write, k, static_cast<FBPropertyInt&>(p)); break;
        case ETravel::kDouble: ExchangeDouble(file, write, k, static_cast<FBPropertyDouble&>(p)); break;
        case ETravel::kText: ExchangeText(file, write, k, static_cast<FBPropertyString&>(p)); break;
        case ETravel::kSeconds: ExchangeSeconds(file, write, k, static_cast<FBPropertyTime&>(p)); break;
        case ETravel::kPortNumber: ExchangePortNumber(file, write, k); break;
        case ETravel::kItemText: ExchangeItemText(file, write, k, static_cast<FBPropertyEnum&>(p)); break;
    }
}

void VerimastSolver::ExchangePortNumber(FBConfigFile& file, bool write, const KeptSetting& k) {
    FBStringList* items = AvaliablePorts.GetEnumStringList();
    int current = AvaliablePorts.GetData();
    // Only a real port list with a valid choice has a port number to keep.
    if (!items || items->GetCount() <= 0 || current < 0 || current >= items->GetCount() || !m_listedPorts) return;
    int port = int(items->GetReferenceAt(current));
    // The default must outlive the text Get may hand back.
    const std::string portText = IntText(port);
    if (write) {
        file.Set(k.section, k.key, portText.c_str(), k.comment);
        return;
    }
    const char* text = file.Get(k.section, k.key, portText.c_str());
    int stored = port;
    if (!ParseInt(text, stored)) {
        TraceRefused(file, k, text, "a port number", portText);
    } else if (stored != port) {
        int found = items->FindReference(stored);
        if (found >= 0) AvaliablePorts.SetPropertyValue(found);
    }
}

void VerimastSolver::ExchangeItemText(FBConfigFile& file, bool write, const KeptSetting& k, FBPropertyEnum& p) {
    FBStringList* items = p.GetEnumStringList();
    const char* current = items ? items->GetAt(p.GetData()) : nullptr;
    if (write) {
        if (current) file.Set(k.section, k.key, current, k.comment);
        return;
    }
    if (!items) return;
    const char* text = file.Get(k.section, k.key, current ? current : "");
    int found = items->Find(text);
    if (found < 0) {
        TraceRefused(file, k, text, ItemChoice(*items).c_str(), current ? current : "");
        return;
    }
    p.SetPropertyValue(found);
    // The stored sizes are in the stored units: convert from there on.
    if (&p == &Units) m_state.unitsCache = found;
}

void VerimastSolver::WriteSettingFor(FBProperty* property) {
    if (m_creating || !m_settings) return;
    ExchangeSettings(*m_settings, true, property);
}

void VerimastSolver::ApplySensorSize() {
    double w = SensorWidth.GetData(), h = SensorHeight.GetData();
    if (w <= 0.0 || h <= 0.0) return;
    double aspect = w / h;
    double toInches = Units.GetData() == kUnitsMetric ? kInchesPerMm : 1.0;
    if (FBCamera* camera = BoundCamera()) {
        camera->ViewDisplaySafeArea = true;
        camera->FrameSizeMode = kFBFrameSizeFixedRatio;
        camera->FrameSizeRatio = aspect;
        camera->FilmAspectRatio = aspect;
        camera->FilmSizeWidth = w * toInches;
        camera->FilmSizeHeight = h * toInches;
    }
    m_state.sensorWidthInches = w * toInches;
    m_state.sensorHeightInches = h * toInches;
    m_state.sensorAspect = aspect;
}

// ---- Reactions ------------------------------------------------------------------

bool VerimastSolver::PlugDataNotify(FBPlugDataAction action, FBPlug* plug, void* data, void* dataOld, int dataSize) {
    if (action == kFBValueSet && plug && plug->Is(FBProperty::TypeInfo)) {
        FBProperty* property = static_cast<FBProperty*>(plug);
        if (property->GetOwner() == this) {
            ReactToValueSet(property);
            WriteSettingFor(property);
        }
    }
    return FBConstraintSolver::PlugDataNotify(action, plug, data, dataOld, dataSize);
}

void VerimastSolver::ReactToValueSet(FBProperty* p) {
    if (p == &Units) {
        int now = Units.GetData();
        if (now != m_state.unitsCache) {
            double factor = m_state.unitsCache == kUnitsMetric ? kInchesPerMm : kMmPerInch;
            m_state.unitsCache = now;
            SensorWidth = SensorWidth.GetData() * factor;
            SensorHeight = SensorHeight.GetData() * factor;
        }
    } else if (p == &SensorWidth || p == &SensorHeight) {
        ApplySensorSize();
    } else if (p == &CameraRatePresets) {
        ApplyRateRules(true);
    } else if (p == &CameraFrameRate) {
        ApplyRateRules(false);
    } else if (p == &AvaliablePorts) {
        if (!m_creating) ReinitLink();
    } else if (p == &CameraCranePresets) {
        FBSystem::TheOne().OnUIIdle.Add(this, static_cast<FBCallback>(&VerimastSolver::ApplyCranePresetJob));
    } else if (p == &AmountOfTracks) {
        m_state.craneSelected = CameraCranePresets.GetData() > 0;
        if (m_state.craneSelected && m_rig->loaded) ShowTracks(AmountOfTracks.GetData());
    } else if (p == &StreamCamera) {
        m_state.streamCamera = StreamCamera.GetData();
        QueueBindCamera();
    } else if (p == &RightHandedCoordSys) {
        m_state.rightHanded = RightHandedCoordSys.GetData();
    } else if (p == &SpaceScale) {
        m_state.spaceScale = float(SpaceScale.GetData());
    } else if (p == &FocusScale) {
        m_state.focusScale = FocusScale.GetData();
    } else if (p == &RotationOrder) {
        m_state.rotationOrder = RotationOrder.GetData();
    } else if (p == &ZoomRange || p == &FocusRange || p == &IrisRange) {
        double* cache = p == &ZoomRange ? m_state.zoomRange : p == &FocusRange ? m_state.focusRange : m_state.irisRange;
        FBVector2d v = static_cast<FBPropertyVector2d*>(p)->GetData();
        cache[0] = v[0];
        cache[1] = v[1];
    } else if (p == &MultRotation) {
        FBVector3d v = MultRotation.GetData();
        for (int i = 0; i < 3; ++i) m_state.multRotation[i] = v[i];
    }
}

void VerimastSolver::ApplyRateRules(bool presetChanged) {
    const std::vector<double>& rates = m_presets.cameraRates;
    int preset = CameraRatePresets.GetData();
    if (presetChanged) {
        if (preset > 0 && size_t(preset) < rates.size()) CameraFrameRate = rates[size_t(preset)];
    } else if (preset != 0) {
        double selected = preset > 0 && size_t(preset) < rates.size() ? rates[size_t(preset)] : 0.0;
        if (std::fabs(selected - CameraFrameRate.GetData()) > 0.001) CameraRatePresets = kCameraFrameRateCustom;
    }
    if (CameraRatePresets.GetData() == 0 && rates.size() > 1) {
        double rate = CameraFrameRate.GetData();
        for (size_t i = 1; i < rates.size(); ++i) {
            if (std::fabs(rates[i] - rate) < 0.001) {
                CameraRatePresets = ECameraFrameRate(i);
                break;
            }
        }
    }
}
