// A device for the crane tests: UDP on loopback, presets chosen as a user
// chooses them, message boxes read from the host's trace, simulated frames.
#pragma once

#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "loopback.h"
#include "rig_math.h"

class CraneHost : public HostTest {
protected:
    fb::FBConstraint* Device(int port = 0) {
        fb::FBComponent* d = NewDevice();
        Set(d, "Auto Connect", "false");
        if (port) {
            Set(d, "Use UDP Communication", "true");
            Set(d, "Network Port", std::to_string(port));
        }
        fb::host::RunIdle();
        return static_cast<fb::FBConstraint*>(d);
    }
    // Chooses crane preset `index` and lets its idle job run; returns the message boxes shown.
    std::vector<std::string> Choose(fb::FBComponent* d, int index) {
        fb::host::TakeNewTraceLines();
        fb::FBProperty* presets = Prop(d, "Camera Crane Presets");
        Set(d, "Camera Crane Presets", presets->GetEnumStringList()->GetAt(index));
        fb::host::RunIdle();
        return Boxes();
    }
    static std::vector<std::string> Boxes() {
        std::vector<std::string> boxes;
        const std::string mark = "message box \"Verimast Tracker\": \"";
        for (const std::string& line : fb::host::TakeNewTraceLines()) {
            size_t at = line.find(mark);
            if (at == std::string::npos) continue;
            size_t start = at + mark.size();
            boxes.push_back(line.substr(start, line.find('"', start) - start));
        }
        return boxes;
    }
    static void Run(int evaluations) {
        for (int i = 0; i < evaluations; ++i) {
            fb::FBTime t;
            t.SetSecondDouble(0.04);
            fb::host::AdvanceTime(t);
            fb::host::Evaluate();
            fb::host::RunIdle();
        }
    }
    // A wire packet whose camera the device places at host position `p` (cm).
    // `frameWord` 0: a running frame number, as a crane without time code sends.
    static Bytes PacketAt(uint32_t number, rig::Vec3 p, float pan = 15, float tilt = -5, uint32_t frameWord = 0) {
        VerimastWire::WireFields f;
        f.packetNumber = number;
        f.frameWord = frameWord ? frameWord : number;
        f.x = float(-p.z / 100), f.y = float(-p.x / 100), f.z = float(p.y / 100);
        f.pan = pan, f.tilt = tilt, f.roll = 0;
        f.zoom = -35, f.focus = -0.5f, f.iris = -2.8f, f.track = 0;
        Bytes b(64);
        VerimastWire::EncodeWirePacket(f, b.data());
        return b;
    }
};
