// The settings file "@VerimastTracker.txt", the sensor size, and the
// reactions to property changes.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// What a stored double must be, beyond a finite number.
struct DoubleRange {
    double low, high;
    bool lowIncluded;
    const char* what;
    bool Holds(double v) const { return (lowIncluded ? v >= low : v > low) && v <= high; }
};
constexpr DoubleRange kAnyNumber{-HUGE_VAL, HUGE_VAL, true, "a number"};
constexpr DoubleRange kFrameRate{0.0, 1000.0, false, "a frame rate above 0 and at most 1000"};
// FBTime counts in 64-bit ticks: far beyond any message, still a time.
constexpr DoubleRange kMessageSeconds{0.0, 1.0e9, true, "a duration of 0 to 1e9 seconds"};

// A stored value that is not what its property holds: the property keeps its
// value (the initial one at creation) and the trace says where to look.
void TraceRefused(FBConfigFile& file, const char* section, const char* key, const char* text, const char* what,
                  const std::string& kept) {
    FBTrace("Verimast settings: %s/%s = \"%.80s\" in %s is not %s; keeping %s\n", section, key, text,
            file.GetPath(), what, kept.c_str());
}

}  // namespace

void VerimastSolver::ExchangeSettings(FBConfigFile& file, bool write, FBProperty* only) {
    auto row = [&](FBProperty& p) { return !only || only == &p; };
    auto boolRow = [&](const char* section, const char* key, FBPropertyBool& p, const char* comment) {
        if (!row(p)) return;
        const std::string current = IntText(p.GetData() ? 1 : 0);
        if (write) {
            file.Set(section, key, current.c_str(), comment);
            return;
        }
        const char* text = file.Get(section, key, current.c_str());
        int v = 0;
        if (ParseInt(text, v))
            p.SetPropertyValue(v > 0);
        else
            TraceRefused(file, section, key, text, "a number (above 0 for on)", current);
    };
    auto intRow = [&](const char* section, const char* key, FBPropertyInt& p, const char* comment) {
        if (!row(p)) return;
        const std::string current = IntText(p.GetData());
        if (write) {
            file.Set(section, key, current.c_str(), comment);
            return;
        }
        const char* text = file.Get(section, key, current.c_str());
        int v = 0;
        if (!ParseInt(text, v)) {
            TraceRefused(file, section, key, text, "a whole number", current);
            return;
        }
        // A stored value outside the limits would otherwise bypass them.
        if (p.HasMinMax()) v = int(std::fmin(std::fmax(v, p.GetMin()), p.GetMax()));
        p.SetPropertyValue(v);
    };
    auto readDouble = [&](const char* section, const char* key, double current, const DoubleRange& range,
                          double& value) {
        const std::string kept = DoubleText(current);
        const char* text = file.Get(section, key, kept.c_str());
        if (ParseDouble(text, value) && range.Holds(value)) return true;
        TraceRefused(file, section, key, text, range.what, kept);
        return false;
    };
    auto doubleRow = [&](const char* section, const char* key, FBPropertyDouble& p, const char* comment,
                         const DoubleRange& range = kAnyNumber) {
        if (!row(p)) return;
        double v = 0.0;
        if (write)
            file.Set(section, key, DoubleText(p.GetData()).c_str(), comment);
        else if (readDouble(section, key, p.GetData(), range, v))
            p.SetPropertyValue(v);
    };
    auto stringRow = [&](const char* section, const char* key, FBPropertyString& p, const char* comment) {
        if (!row(p)) return;
        if (write)
            file.Set(section, key, p.GetData().c_str(), comment);
        else
            p.SetPropertyValue(file.Get(section, key, p.GetData().c_str()));
    };

    if (row(AvaliablePorts)) {
        FBStringList* items = AvaliablePorts.GetEnumStringList();
        int current = AvaliablePorts.GetData();
        // Only a real port list with a valid choice has a port number to keep.
        if (items && items->GetCount() > 0 && current >= 0 && current < items->GetCount() &&
            m_listedPorts) {
            int port = int(items->GetReferenceAt(current));
            if (write) {
                file.Set("Settings", "Default COM Port", IntText(port).c_str(), "Which port will be used by default");
            } else {
                // The default must outlive the text Get may hand back.
                const std::string portText = IntText(port);
                const char* text = file.Get("Settings", "Default COM Port", portText.c_str());
                int stored = port;
                if (!ParseInt(text, stored))
                    TraceRefused(file, "Settings", "Default COM Port", text, "a port number", portText);
                else if (stored != port) {
                    int found = items->FindReference(stored);
                    if (found >= 0) AvaliablePorts.SetPropertyValue(found);
                }
            }
        }
    }
    intRow("Network", "Port", NetworkPort, "Default value is 15246");
    boolRow("Network", "Bind Any Address", NetworkBindAnyAddress, "Connect only by port value inside the local network");
    boolRow("Network", "Broadcast", NetworkBroadcast, "Helps to connect several clients to a server");
    boolRow("Network", "Use UDP", UseUDPCommunication, "Connect via UDP");
    stringRow("Network", "Address", NetworkAddress, "Use a specified server address to connect");
    boolRow("Settings", "Packed Raw Data", UsePackedRawData,
            "Special trick to store calibrated and non-calibrated zoom and focus");
    intRow("Crane Preview", "Amount Of Tracks", AmountOfTracks, "One track is 3 meters or 10 feet");
    if (row(Units)) {
        FBStringList* items = Units.GetEnumStringList();
        const char* current = items ? items->GetAt(Units.GetData()) : nullptr;
        if (write) {
            if (current) file.Set("Settings", "Units System", current, "Units: Metric or Imperial");
        } else if (items) {
            const char* text = file.Get("Settings", "Units System", current ? current : "");
            int found = items->Find(text);
            if (found < 0)
                TraceRefused(file, "Settings", "Units System", text, "\"Metric System\" or \"Imperial System\"",
                             current ? current : "");
            if (found >= 0) {
                Units.SetPropertyValue(EUnitsEnum(found));
                // The stored sizes are in the stored units: convert from there on.
                m_state.unitsCache = found;
            }
        }
        ApplySensorSize();
    }
    boolRow("Settings", "Use TimeCode Frame Rate", UseTimeCodeFrameRate, "Use Incoming packet TimeCode");
    doubleRow("Settings", "Camera Frame Rate", CameraFrameRate, "Camera Frame Rate", kFrameRate);
    if (row(SensorWidth)) {
        doubleRow("Settings", "Sensor Width", SensorWidth, "Camera Sensor Width");
        ApplySensorSize();
    }
    if (row(SensorHeight)) {
        doubleRow("Settings", "Sensor Height", SensorHeight, "Camera Sensor Height");
        ApplySensorSize();
    }
    boolRow("Settings", "Auto Connect", AutoConnect, "Connect to a serial port automaticaly");
    boolRow("Settings", "Auto Save", AutoSave, "Save a fbx file when record is done");
    stringRow("Settings", "Storage Path", StoragePath, "Use the path to auto save a scene after each recording");
    boolRow("Settings", "Show HUD", ShowHUD, "Draw headsUp display elements for a Solver");
    if (row(ShowHUDMessageDuration)) {
        double seconds = ShowHUDMessageDuration.GetData().GetSecondDouble();
        if (write) {
            file.Set("Settings", "Show HUD Message Duration", DoubleText(seconds).c_str(),
                     "Time in seconds for showing a HUD message");
        } else if (readDouble("Settings", "Show HUD Message Duration", seconds, kMessageSeconds, seconds)) {
            FBTime t;
            t.SetSecondDouble(seconds);
            ShowHUDMessageDuration.SetPropertyValue(t);
        }
    }
    // Written once it is used, so a file that never had it stays as it was.
    if (row(TrackingDelay) && (!write || TrackingDelay.GetData() != 0 ||
                               file.Get("Settings", "Tracking Delay", nullptr)))
        intRow("Settings", "Tracking Delay", TrackingDelay,
               "Frames of Camera Frame Rate the live camera and crane wait, to meet later video");
}

void VerimastSolver::WriteSettingFor(FBProperty* property) {
    if (m_creating) return;
    FBConfigFile config("@VerimastTracker.txt", false, false);
    ExchangeSettings(config, true, property);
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
