// The device's properties, one row each: the one list that publishes them
// (member, name, callbacks), gives their initial values, limits and flags,
// declares their property views and keeps their settings in
// "@VerimastTracker.txt". A new property is a new row.
#pragma once

#include <fbsdk/fbsdk.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

class VerimastSolver;

// The property of one row on a given device, its publishing with the row's
// callbacks and its type, known from the member's class. Null (type unknown):
// a view of a name the device does not publish.
struct PropertyMember {
    ORSDK2015::FBProperty& (*of)(VerimastSolver& device) = nullptr;
    ORSDK2015::FBProperty* (*publish)(VerimastSolver& device, const char* name) = nullptr;
    ORSDK2015::FBPropertyType type = ORSDK2015::kFBPT_unknown;
};

template <class P>
constexpr ORSDK2015::FBPropertyType TypeOfProperty() {
    using namespace ORSDK2015;
    if constexpr (std::is_base_of_v<FBPropertyEnum, P>)
        return kFBPT_enum;
    else if constexpr (std::is_base_of_v<FBPropertyBool, P>)
        return kFBPT_bool;
    else if constexpr (std::is_base_of_v<FBPropertyInt, P>)
        return kFBPT_int;
    else if constexpr (std::is_base_of_v<FBPropertyDouble, P>)
        return kFBPT_double;
    else if constexpr (std::is_base_of_v<FBPropertyString, P>)
        return kFBPT_charptr;
    else if constexpr (std::is_base_of_v<FBPropertyTime, P>)
        return kFBPT_Time;
    else if constexpr (std::is_base_of_v<FBPropertyVector2d, P>)
        return kFBPT_Vector2D;
    else if constexpr (std::is_base_of_v<FBPropertyVector3d, P>)
        return kFBPT_Vector3D;
    else if constexpr (std::is_base_of_v<FBPropertyAction, P>)
        return kFBPT_Action;
    else if constexpr (std::is_base_of_v<FBPropertyListObject, P>)
        return kFBPT_object;
    else
        return kFBPT_unknown;
}

// The member M of the device, published with the callbacks C (a get, then a
// set callback, as the member's CreateInternal takes them).
template <auto M, auto... C>
struct PropertyOf {
    static ORSDK2015::FBProperty& Of(VerimastSolver& device) { return device.*M; }
    static ORSDK2015::FBProperty* Publish(VerimastSolver& device, const char* name) {
        return (device.*M).CreateInternal(&device, name, C...);
    }
};
template <auto M, auto... C>
constexpr PropertyMember Own() {
    using P = std::remove_reference_t<decltype(std::declval<VerimastSolver&>().*M)>;
    static_assert(TypeOfProperty<P>() != ORSDK2015::kFBPT_unknown, "a property class the table does not know");
    return {&PropertyOf<M, C...>::Of, &PropertyOf<M, C...>::Publish, TypeOfProperty<P>()};
}

// How a new device gives a property its first value.
enum class EStart : uint8_t {
    kNone,              // the type's own (or, for callbacks, none)
    kStored,            // straight into the storage: no limits, callbacks or reactions
    kAssigned,          // the normal way: limits, callbacks and the device's reactions run
    kUserConfigFolder,  // stored: the host's per-user configuration folder
};

// Numbers: bool, int and enumeration index as number[0], vectors by
// component, a time in seconds; text for strings.
struct InitialValue {
    EStart start = EStart::kNone;
    double number[3] = {};
    const char* text = nullptr;
};
constexpr InitialValue Stored(double a, double b = 0.0, double c = 0.0) { return {EStart::kStored, {a, b, c}}; }
constexpr InitialValue Assigned(double a) { return {EStart::kAssigned, {a}}; }
constexpr InitialValue StoredText(const char* t) { return {EStart::kStored, {}, t}; }
constexpr InitialValue AssignedText(const char* t) { return {EStart::kAssigned, {}, t}; }
constexpr InitialValue kUserConfigFolder{EStart::kUserConfigFolder};

struct Limits {
    bool has = false;
    double low = 0.0, high = 0.0;
    bool enforceLow = false, enforceHigh = false;
};
// Set values are brought inside.
constexpr Limits Clamped(double low, double high) { return {true, low, high, true, true}; }
// A hint for editors: any value is taken.
constexpr Limits Hinted(double low, double high) { return {true, low, high, false, false}; }

// The host property flags a row sets.
constexpr unsigned kNotSavable = ORSDK2015::kFBPropertyFlagNotSavable;
constexpr unsigned kReadOnly = ORSDK2015::kFBPropertyFlagReadOnly;

// What a stored double must be, beyond a finite number; `what` names it in
// the trace of a value refused.
struct DoubleRange {
    double low, high;
    bool lowIncluded;
    const char* what;
    constexpr bool Holds(double v) const { return (lowIncluded ? v >= low : v > low) && v <= high; }
};
constexpr DoubleRange kAnyNumber{-HUGE_VAL, HUGE_VAL, true, "a number"};

// How a kept value travels as text.
enum class ETravel : uint8_t {
    kBool,        // "%d" of 0 or 1, read back as on above 0
    kInt,         // "%d"; a stored value outside the property's limits is brought inside them
    kDouble,      // "%lf", within the row's range
    kText,        // as it stands
    kSeconds,     // a time as "%lf" seconds, within the row's range
    kPortNumber,  // the chosen port's number, only while a real port list has a valid choice; on read
                  // the first listed port of that number is chosen
    kItemText,    // an enumeration's item text
};

enum EKeptAlso : unsigned {
    // The camera's film back follows the value, read or written.
    kThenApplySensorSize = 1,
    // Written only once it differs from the initial value or the file has the
    // key, so a file that never had it stays as it was.
    kOnceUsed = 2,
};

// A property's key in the settings file. A value read that is not the
// property's (no number, out of range, no such item) keeps the property as it
// is and the trace names the key and the file.
struct KeptSetting {
    // The key's place in the walk over the file, from 1 (0: not kept). A file
    // the device writes afresh holds its keys in this order.
    int order = 0;
    const char* section = nullptr;
    const char* key = nullptr;
    const char* comment = nullptr;
    ETravel travel = ETravel::kBool;
    DoubleRange range = kAnyNumber;
    unsigned also = 0;  // EKeptAlso
};

struct PropertyRow {
    const char* name = nullptr;
    PropertyMember member = {};
    const char* folder = nullptr;  // the view's folder ("A.B": B inside A; "": the top), null: not in the view
    InitialValue initial = {};
    Limits limits = {};
    unsigned flags = 0;
    KeptSetting kept = {};
};

// A run of rows, for range-for.
template <class T>
struct RowRun {
    const T* first;
    size_t count;
    const T* begin() const { return first; }
    const T* end() const { return first + count; }
};

// Every row, in publishing and view order.
RowRun<PropertyRow> PropertyTable();
// The kept rows in the order of the walk over the settings file.
RowRun<const PropertyRow*> KeptRows();
