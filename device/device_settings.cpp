// The settings file "@VerimastTracker.txt", the sensor size, and the
// reactions to property changes.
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

int ParseInt(const char* text, int fallback) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    return end == text ? fallback : int(v);
}
double ParseDouble(const char* text, double fallback) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    return end == text ? fallback : v;
}

}  // namespace

void VerimastSolver::ExchangeSettings(FBConfigFile& file, bool write, FBProperty* only) {
    auto row = [&](FBProperty& p) { return !only || only == &p; };
    auto boolRow = [&](const char* section, const char* key, FBPropertyBool& p, const char* comment) {
        if (!row(p)) return;
        if (write) {
            file.Set(section, key, IntText(p.GetData() ? 1 : 0).c_str(), comment);
        } else {
            const std::string current = IntText(p.GetData() ? 1 : 0);
            p.SetPropertyValue(ParseInt(file.Get(section, key, current.c_str()), p.GetData() ? 1 : 0) > 0);
        }
    };
    auto intRow = [&](const char* section, const char* key, FBPropertyInt& p, const char* comment) {
        if (!row(p)) return;
        if (write) {
            file.Set(section, key, IntText(p.GetData()).c_str(), comment);
        } else {
            int v = ParseInt(file.Get(section, key, IntText(p.GetData()).c_str()), p.GetData());
            // A stored value outside the limits would otherwise bypass them.
            if (p.HasMinMax()) v = int(std::fmin(std::fmax(v, p.GetMin()), p.GetMax()));
            p.SetPropertyValue(v);
        }
    };
    auto doubleRow = [&](const char* section, const char* key, FBPropertyDouble& p, const char* comment) {
        if (!row(p)) return;
        if (write)
            file.Set(section, key, DoubleText(p.GetData()).c_str(), comment);
        else
            p.SetPropertyValue(ParseDouble(file.Get(section, key, DoubleText(p.GetData()).c_str()), p.GetData()));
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
                int stored = ParseInt(file.Get("Settings", "Default COM Port", IntText(port).c_str()), port);
                if (stored != port) {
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
            int found = items->Find(file.Get("Settings", "Units System", current ? current : ""));
            if (found >= 0) {
                Units.SetPropertyValue(EUnitsEnum(found));
                // The stored sizes are in the stored units: convert from there on.
                m_state.unitsCache = found;
            }
        }
        ApplySensorSize();
    }
    boolRow("Settings", "Use TimeCode Frame Rate", UseTimeCodeFrameRate, "Use Incoming packet TimeCode");
    doubleRow("Settings", "Camera Frame Rate", CameraFrameRate, "Camera Frame Rate");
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
        } else {
            FBTime t;
            t.SetSecondDouble(
                ParseDouble(file.Get("Settings", "Show HUD Message Duration", DoubleText(seconds).c_str()), seconds));
            ShowHUDMessageDuration.SetPropertyValue(t);
        }
    }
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
