// VerimastCameraImport: the host's file-import menu command that turns a CGI
// take file, binary or text, into a new animated camera "Verimast:Imported
// Camera" with one key per record. Problems go to the host's trace; the
// command never fails towards the host and never removes the camera it made.
#pragma once

#include <fbsdk/fbsdk.h>

#include <cstdint>

class VerimastCameraImport : public ORSDK2015::FBMenuItem {
    FBSDK_DECLARE_CLASS(VerimastCameraImport, ORSDK2015::FBMenuItem)

public:
    VerimastCameraImport() = default;

    bool FBCreate() override;
    // The menu command: what the host runs with the file the user chose.
    bool Execute(const char* fileName) override { return ImportTake(fileName); }

    // Always true.
    bool ImportTake(const char* fileName);
    // Keys one 64-byte wire record on the camera at `time`; returns it in seconds.
    static double KeyRecord(ORSDK2015::FBCamera& camera, const uint8_t* record, const ORSDK2015::FBTime& time);
};
