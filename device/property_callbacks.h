// The get and set callbacks the device's properties are published with (one
// column of the property table). Each receives the device as the host's
// object handle.
#pragma once

#include <fbsdk/fbsdk.h>

namespace property_callbacks {

// ---- get: values computed from the device's state on read ----
double GetTimeCodeFrameRate(ORSDK2015::HIObject o);
double GetStreamingRate(ORSDK2015::HIObject o);
int GetTotalCharsRead(ORSDK2015::HIObject o);
int GetTotalCheckSumErrors(ORSDK2015::HIObject o);
int GetTotalMissedSyncs(ORSDK2015::HIObject o);
int GetCompletePackets(ORSDK2015::HIObject o);
int GetLostPackets(ORSDK2015::HIObject o);
bool GetPacketHasTimeCode(ORSDK2015::HIObject o);
bool GetDataIsCalibrated(ORSDK2015::HIObject o);

// ---- set: actions pressed and values that do more than being stored ----
void OnNewCamera(ORSDK2015::HIObject o, bool);
void OnRefresh(ORSDK2015::HIObject o, bool);
void OnPlotCraneAnimation(ORSDK2015::HIObject o, bool);
void OnClearStats(ORSDK2015::HIObject o, bool);
void OnLogCommunicateReveal(ORSDK2015::HIObject o, bool);
void OnLogPacketsReveal(ORSDK2015::HIObject o, bool);
void SetRollPivotOffset(ORSDK2015::HIObject o, ORSDK2015::FBVector3d v);
void SetTiltPivotOffset(ORSDK2015::HIObject o, ORSDK2015::FBVector3d v);
void SetPanPivotOffset(ORSDK2015::HIObject o, ORSDK2015::FBVector3d v);
void OnCalibratePan(ORSDK2015::HIObject o, bool);
void OnCalibrateTilt(ORSDK2015::HIObject o, bool);
void OnCalibrationReset(ORSDK2015::HIObject o, bool);
void OnCalibrationSave(ORSDK2015::HIObject o, bool);
void OnCalibrationLoad(ORSDK2015::HIObject o, bool);
void SetStabilizeCrane(ORSDK2015::HIObject o, bool v);
void OnHelp(ORSDK2015::HIObject, bool);
void OnAbout(ORSDK2015::HIObject, bool);

}  // namespace property_callbacks
