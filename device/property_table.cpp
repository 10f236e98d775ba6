// The rows of the device's properties. Rows without a member are view entries
// of names the device does not publish: the solver's own flags at the top and
// the "Packet Details" names, which name no property, so that folder stays
// empty.
#include "property_table.h"

#include <array>

#include "property_callbacks.h"
#include "verimast_solver.h"

using namespace ORSDK2015;
using namespace property_callbacks;
using S = VerimastSolver;

// The enumerations' item lists until the device fills its own.
template <>
const char* FBPropertyBaseEnum<EUnitsEnum>::DefaultItems[] = {"Metric System", "Imperial System", nullptr};
// The closing nullptr ends the list. "Custom" must stay first, as ApplyRateRules treats index 0 as
// no preset.
template <>
const char* FBPropertyBaseEnum<ECameraFrameRate>::DefaultItems[] = {"Custom", nullptr};
// "None" must stay at index 0: a crane counts as selected when the value is above 0.
template <>
const char* FBPropertyBaseEnum<ECraneEnum>::DefaultItems[] = {"None", nullptr};
// A placeholder, not a port; ExchangePortNumber keeps no number until m_listedPorts says the list
// holds real ones.
template <>
const char* FBPropertyBaseEnum<EPortsEnum>::DefaultItems[] = {"No Ports Avaliable", nullptr};
// The property's value is the index into this list, so the items have to stand in the order of the
// enumerators.
template <>
const char* FBPropertyBaseEnum<NVerimast::ERotationOrder>::DefaultItems[] = {"XYZ", "XZY", "YXZ",  "YZX",
                                                                             "ZXY", "ZYX", nullptr};

namespace {

// The flag tells whether the lower bound itself belongs to the range: 0 is no frame rate, while
// the message duration below may be 0. The text completes the trace line "... is not ..." and
// should read on from there.
constexpr DoubleRange kFrameRate{0.0, 1000.0, false, "a frame rate above 0 and at most 1000"};
// FBTime counts in 64-bit ticks: far beyond any message, still a time.
constexpr DoubleRange kMessageSeconds{0.0, 1.0e9, true, "a duration of 0 to 1e9 seconds"};

// Carried by each row that has a get callback: its value comes from the device's state, so neither
// the user nor a saved scene should supply one.
constexpr unsigned kComputed = kNotSavable | kReadOnly;
// These folder names are shared by many rows, and a single spelling keeps the rows in one folder.
// Where a row sits under another property, as Refresh does, the path is written out with a dot.
constexpr const char* kConnection = "Connection Options";
constexpr const char* kCalibration = "Camera Calibration Options";
constexpr const char* kCrane = "Crane Calibration Options";
constexpr const char* kStats = "Streaming Stats";
constexpr const char* kDetails = "Packet Details";

// A row gives the name, the member with its get and set callbacks, the place in the view, the
// initial value, limits, flags and the settings entry. That entry opens with its place in the
// walk, now 1 to 19, so a further kept row takes 20 or the others are renumbered. An entry without
// a travel is a bool. The table is constexpr so that the checks below can refuse a bad row while
// compiling.
constexpr PropertyRow kRows[] = {
    {"Active", {}, ""},
    {"Live", {}, ""},
    {"Recording", {}, ""},
    {"Stream Camera", Own<&S::StreamCamera>(), "", Assigned(true)},
    {"Camera", Own<&S::Camera>(), ""},
    {"New Camera", Own<&S::NewCamera, nullptr, OnNewCamera>(), "Camera"},
    {"Show HUD",
     Own<&S::ShowHUD>(),
     "",
     Stored(true),
     {},
     0,
     {17, "Settings", "Show HUD", "Draw headsUp display elements for a Solver"}},
    {"Show HUD Message Duration",
     Own<&S::ShowHUDMessageDuration>(),
     "Show HUD",
     Stored(3.0),
     {},
     0,
     {18, "Settings", "Show HUD Message Duration", "Time in seconds for showing a HUD message", ETravel::kSeconds,
      kMessageSeconds}},

    {"Auto Connect",
     Own<&S::AutoConnect>(),
     kConnection,
     Stored(true),
     {},
     kNotSavable,
     {14, "Settings", "Auto Connect", "Connect to a serial port automaticaly"}},
    {"Avaliable Ports",
     Own<&S::AvaliablePorts>(),
     kConnection,
     {},
     {},
     kNotSavable,
     {1, "Settings", "Default COM Port", "Which port will be used by default", ETravel::kPortNumber}},
    {"Refresh", Own<&S::Refresh, nullptr, OnRefresh>(), "Connection Options.Avaliable Ports", {}, {}, kNotSavable},
    {"Alternative", Own<&S::Alternative>(), kConnection, Assigned(false)},
    {"Use UDP Communication",
     Own<&S::UseUDPCommunication>(),
     kConnection,
     Stored(false),
     {},
     0,
     {5, "Network", "Use UDP", "Connect via UDP"}},
    // The ports UDP has.
    {"Network Port",
     Own<&S::NetworkPort>(),
     kConnection,
     Assigned(15246),
     Clamped(1, 65535),
     0,
     {2, "Network", "Port", "Default value is 15246", ETravel::kInt}},
    {"Network Address",
     Own<&S::NetworkAddress>(),
     kConnection,
     AssignedText("127.0.0.1"),
     {},
     0,
     {6, "Network", "Address", "Use a specified server address to connect", ETravel::kText}},
    {"Network Bind Any Address",
     Own<&S::NetworkBindAnyAddress>(),
     kConnection,
     Assigned(true),
     {},
     0,
     {3, "Network", "Bind Any Address", "Connect only by port value inside the local network"}},
    {"Network Broadcast",
     Own<&S::NetworkBroadcast>(),
     kConnection,
     Stored(false),
     {},
     0,
     {4, "Network", "Broadcast", "Helps to connect several clients to a server"}},
    {"Use Packed Raw Data",
     Own<&S::UsePackedRawData>(),
     kConnection,
     Stored(false),
     {},
     0,
     {7, "Settings", "Packed Raw Data", "Special trick to store calibrated and non-calibrated zoom and focus"}},

    {"Units",
     Own<&S::Units>(),
     "Camera Options",
     Stored(kUnitsMetric),
     {},
     kNotSavable,
     {9, "Settings", "Units System", "Units: Metric or Imperial", ETravel::kItemText, kAnyNumber,
      kThenApplySensorSize}},
    {"Sensor Width",
     Own<&S::SensorWidth>(),
     "Camera Options",
     Stored(23.7744),
     {},
     0,
     {12, "Settings", "Sensor Width", "Camera Sensor Width", ETravel::kDouble, kAnyNumber, kThenApplySensorSize}},
    {"Sensor Height",
     Own<&S::SensorHeight>(),
     "Camera Options",
     Stored(13.3604),
     {},
     0,
     {13, "Settings", "Sensor Height", "Camera Sensor Height", ETravel::kDouble, kAnyNumber, kThenApplySensorSize}},

    {"Use TimeCode Frame Rate",
     Own<&S::UseTimeCodeFrameRate>(),
     "Sampling Options",
     Stored(true),
     {},
     0,
     {10, "Settings", "Use TimeCode Frame Rate", "Use Incoming packet TimeCode"}},
    {"TimeCode Frame Rate",
     Own<&S::TimeCodeFrameRate, GetTimeCodeFrameRate>(),
     "Sampling Options",
     Stored(25.0),
     {},
     kComputed},
    {"Streaming Rate", Own<&S::StreamingRate, GetStreamingRate>(), "Sampling Options", Stored(25.0), {}, kComputed},
    {"Camera Frame Rate",
     Own<&S::CameraFrameRate>(),
     "Sampling Options",
     Stored(25.0),
     {},
     0,
     {11, "Settings", "Camera Frame Rate", "Camera Frame Rate", ETravel::kDouble, kFrameRate}},
    {"Camera Rate Presets", Own<&S::CameraRatePresets>(), "Sampling Options", {}, {}, kNotSavable},
    // Frames of "Camera Frame Rate".
    {"Tracking Delay",
     Own<&S::TrackingDelay>(),
     "Sampling Options",
     Stored(0),
     Clamped(0, 50),
     0,
     {19, "Settings", "Tracking Delay",
      "Frames of Camera Frame Rate the live camera and crane wait, to meet later video", ETravel::kInt, kAnyNumber,
      kOnceUsed}},

    {"Record Packets From Cache", Own<&S::RecordPacketsFromCache>(), "Recording Options", Assigned(true)},
    {"Record Relative Time", Own<&S::RecordRelativeTime>(), "Recording Options", Stored(true)},
    {"Use Absolute Time Range", Own<&S::UseAbsoluteTimeRange>(), "Recording Options", Assigned(true)},

    {"Camera Crane Presets", Own<&S::CameraCranePresets>(), "Crane Options"},
    {"Amount Of Tracks",
     Own<&S::AmountOfTracks>(),
     "Crane Options",
     Stored(1),
     Clamped(0, 6),
     0,
     {8, "Crane Preview", "Amount Of Tracks", "One track is 3 meters or 10 feet", ETravel::kInt}},
    {"Plot Crane Animation", Own<&S::PlotCraneAnimation, nullptr, OnPlotCraneAnimation>(), "Crane Options"},

    {"Storage Path",
     Own<&S::StoragePath>(),
     "Auto Save Options",
     kUserConfigFolder,
     {},
     kNotSavable,
     {16, "Settings", "Storage Path", "Use the path to auto save a scene after each recording", ETravel::kText}},
    {"Auto Save",
     Own<&S::AutoSave>(),
     "Auto Save Options",
     Stored(true),
     {},
     kNotSavable,
     {15, "Settings", "Auto Save", "Save a fbx file when record is done"}},

    {"Log Communicate Enable", Own<&S::LogCommunicateEnable>(), "Logging", Assigned(false)},
    {"Log Communicate Filename", Own<&S::LogCommunicateFilename>(), "Logging", {}, {}, kReadOnly},
    {"Log Communicate Reveal", Own<&S::LogCommunicateReveal, nullptr, OnLogCommunicateReveal>(), "Logging"},
    {"Log Packets Enable", Own<&S::LogPacketsEnable>(), "Logging", Assigned(false)},
    {"Log Packets Filename", Own<&S::LogPacketsFilename>(), "Logging", {}, {}, kReadOnly},
    {"Log Packets Reveal", Own<&S::LogPacketsReveal, nullptr, OnLogPacketsReveal>(), "Logging"},

    {"Right Handed Coord Sys", Own<&S::RightHandedCoordSys>(), kCalibration},
    {"Space Scale", Own<&S::SpaceScale>(), kCalibration, Stored(1.0), Hinted(1, 100)},
    {"Rotation Order", Own<&S::RotationOrder>(), kCalibration, Stored(NVerimast::XYZ)},
    {"Mult Rotation", Own<&S::MultRotation>(), kCalibration, Stored(1, 1, 1)},
    {"Zoom Range", Own<&S::ZoomRange>(), kCalibration, Stored(0, 100)},
    {"Focus Range", Own<&S::FocusRange>(), kCalibration, Stored(0, 100)},
    {"Iris Range", Own<&S::IrisRange>(), kCalibration, Stored(0, 100)},
    {"Focus Scale", Own<&S::FocusScale>(), kCalibration, Stored(100.0)},

    // The pivot offsets start from CalibrationReset.
    {"Camera Pivot Offset", Own<&S::CameraPivotOffset>(), kCrane},
    {"Roll Pivot Offset", Own<&S::RollPivotOffset, nullptr, SetRollPivotOffset>(), kCrane},
    {"Tilt Pivot Offset", Own<&S::TiltPivotOffset, nullptr, SetTiltPivotOffset>(), kCrane},
    {"Pan Pivot Offset", Own<&S::PanPivotOffset, nullptr, SetPanPivotOffset>(), kCrane},
    {"Calibrate Pan Offset", Own<&S::CalibratePanOffset, nullptr, OnCalibratePan>(), kCrane},
    {"Calibrate Tilt Offset", Own<&S::CalibrateTiltOffset, nullptr, OnCalibrateTilt>(), kCrane},
    {"Crane Calibration Reset", Own<&S::CraneCalibrationReset, nullptr, OnCalibrationReset>(), kCrane},
    {"Crane Calibration Save", Own<&S::CraneCalibrationSave, nullptr, OnCalibrationSave>(), kCrane},
    {"Crane Calibration Load", Own<&S::CraneCalibrationLoad, nullptr, OnCalibrationLoad>(), kCrane},
    {"Stabilize Crane", Own<&S::StabilizeCrane, nullptr, SetStabilizeCrane>(), kCrane, Assigned(false)},
    {"Stabilize Crane Debug Display", Own<&S::StabilizeCraneDebugDisplay>(), kCrane, Stored(false)},

    {"Clear Stats", Own<&S::ClearStats, nullptr, OnClearStats>(), kStats},
    {"Total Chars Read", Own<&S::TotalCharsRead, GetTotalCharsRead>(), kStats, {}, {}, kComputed},
    {"Total Check Sum Errors", Own<&S::TotalCheckSumErrors, GetTotalCheckSumErrors>(), kStats, {}, {}, kComputed},
    {"Total Missed Syncs", Own<&S::TotalMissedSyncs, GetTotalMissedSyncs>(), kStats, {}, {}, kComputed},
    {"Complete Packets", Own<&S::CompletePackets, GetCompletePackets>(), kStats, {}, {}, kComputed},
    {"Lost Packets", Own<&S::LostPackets, GetLostPackets>(), kStats, {}, {}, kComputed},
    {"Packet Has TimeCode", Own<&S::PacketHasTimeCode, GetPacketHasTimeCode>(), kStats, Stored(false), {}, kComputed},
    {"Data Is Calibrated", Own<&S::DataIsCalibrated, GetDataIsCalibrated>(), kStats, Stored(true), {}, kComputed},

    {"Packet Frame Number", {}, kDetails},
    {"Packet Time Code", {}, kDetails},
    {"Packet Sync Delay", {}, kDetails},
    {"Packet Sync Count", {}, kDetails},
    {"Device Sync Count", {}, kDetails},

    {"Help", Own<&S::Help, nullptr, OnHelp>(), nullptr, {}, {}, kNotSavable},
    {"About", Own<&S::About, nullptr, OnAbout>(), nullptr, {}, {}, kNotSavable},
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

// Written out because strcmp cannot be used in a constant expression. Neither pointer may be null.
constexpr bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a. "Port" against "Port Number"
    // stops at the terminator and a space, so they differ; only two terminators make the texts
    // equal.
    return *a == *b;
}

// Compares each pair of rows once. Two kept rows with one section and key would overwrite each
// other's value in the file.
constexpr bool NamesAndKeysUnique() {
    for (size_t i = 0; i < kRowCount; ++i)
        for (size_t j = i + 1; j < kRowCount; ++j) {
            if (SameText(kRows[i].name, kRows[j].name)) return false;
            const KeptSetting &a = kRows[i].kept, &b = kRows[j].kept;
            // The places are tested first, so the section and key of a row without a settings
            // entry are not read.
            if (a.order && b.order && SameText(a.section, b.section) && SameText(a.key, b.key)) return false;
        }
    return true;
}
static_assert(NamesAndKeysUnique(), "a property name or a settings key stands in two rows");

// What the rows' values and keys take for granted of their property's type.
constexpr bool TravelFits(ETravel travel, FBPropertyType type) {
    // Mirrors the casts in VerimastSolver::ExchangeSetting: each travel is allowed only with the
    // type it is cast to there. A port number and an item text both belong to a list, hence the
    // shared enum case.
    switch (travel) {
        case ETravel::kBool: return type == kFBPT_bool;
        case ETravel::kInt: return type == kFBPT_int;
        case ETravel::kDouble: return type == kFBPT_double;
        case ETravel::kText: return type == kFBPT_charptr;
        case ETravel::kSeconds: return type == kFBPT_Time;
        case ETravel::kPortNumber:
        case ETravel::kItemText: return type == kFBPT_enum;
    }
    // Reached only with a value that is none of the enumerators, and such a row is refused.
    return false;
}
constexpr bool InitialFits(const InitialValue& v, FBPropertyType type) {
    // A text property needs a text as its initial value, so a number given to one is caught here
    // through the null pointer.
    const bool text = type == kFBPT_charptr;
    const bool number = type == kFBPT_bool || type == kFBPT_int || type == kFBPT_enum || type == kFBPT_double;
    switch (v.start) {
        case EStart::kNone: return true;
        // Stored values may also be vectors or times, such as the (1, 1, 1) of "Mult Rotation".
        // Actions and object lists hold no value to start from.
        case EStart::kStored: return text ? v.text != nullptr : type != kFBPT_Action && type != kFBPT_object;
        // Narrower than the stored case: besides text, only bool, int, enum and double can be
        // assigned.
        case EStart::kAssigned: return text ? v.text != nullptr : number;
        case EStart::kUserConfigFolder: return text;
    }
    return false;
}
constexpr bool RowsFitTheirTypes() {
    for (const PropertyRow& row : kRows) {
        const FBPropertyType type = row.member.type;
        // With no member there is nothing to initialise or exchange. A settings entry here would
        // send ExchangeSettings to a property that does not exist.
        if (type == kFBPT_unknown) {  // no member: a view only
            if (row.initial.start != EStart::kNone || row.kept.order) return false;
            continue;
        }
        if (!InitialFits(row.initial, type)) return false;
        if (row.kept.order && !TravelFits(row.kept.travel, type)) return false;
        // Its initial value is compared as a whole number.
        if ((row.kept.also & kOnceUsed) && type != kFBPT_bool && type != kFBPT_int && type != kFBPT_enum) return false;
    }
    return true;
}
static_assert(RowsFitTheirTypes(), "a row's initial value or settings travel does not fit its property's type");

// Places start at 1, so 0 marks a row that is not kept. The count sizes the arrays below and comes
// to 19 for this table.
constexpr size_t CountKept() {
    size_t n = 0;
    for (const PropertyRow& row : kRows) n += row.kept.order > 0;
    return n;
}
constexpr size_t kKeptCount = CountKept();

// The kept rows by their place in the walk; every place from 1 on taken once.
constexpr std::array<size_t, kKeptCount> KeptOrder() {
    // Holds row indices, one for each place: place 1 is "Avaliable Ports", the tenth row, so at[0]
    // is 9, and place 2 is "Network Port", so at[1] is 13.
    std::array<size_t, kKeptCount> at{};
    for (size_t place = 1; place <= kKeptCount; ++place) {
        // Two values past the last row serve as marks: kRowCount for a place nobody has taken, and
        // kRowCount + 1 for one taken more than once. A third row with the same place leaves the
        // second mark standing.
        size_t found = kRowCount;
        for (size_t i = 0; i < kRowCount; ++i)
            if (kRows[i].kept.order == int(place)) found = found == kRowCount ? i : kRowCount + 1;
        at[place - 1] = found;
    }
    return at;
}
constexpr std::array<size_t, kKeptCount> kKeptOrder = KeptOrder();

// Both marks are at least kRowCount, so one comparison finds gaps and duplicates. Places 1 to 18
// and then 20 make 19 kept rows, and place 19 is found empty. It must hold before the indices are
// used below.
constexpr bool KeptOrderWhole() {
    for (size_t i : kKeptOrder)
        if (i >= kRowCount) return false;
    return true;
}
static_assert(KeptOrderWhole(), "the kept rows' places must run 1, 2, 3 ... each once");

// Turns the indices into row pointers once, so the walk needs no search. The assertion above keeps
// every index inside kRows.
const std::array<const PropertyRow*, kKeptCount> kKeptRows = [] {
    std::array<const PropertyRow*, kKeptCount> rows{};
    for (size_t i = 0; i < kKeptCount; ++i) rows[i] = &kRows[kKeptOrder[i]];
    return rows;
}();

}  // namespace

// Hands out a view of the static table, with no copy; its pointers stay valid as long as the
// program runs.
RowRun<PropertyRow> PropertyTable() { return {kRows, kRowCount}; }
// These rows come in the order of their places, which is the order settings are read and written
// in, not the order of the table.
RowRun<const PropertyRow*> KeptRows() { return {kKeptRows.data(), kKeptRows.size()}; }
