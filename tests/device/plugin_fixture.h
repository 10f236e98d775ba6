// The plug-in loaded into the stand-in host, as the host program loads it,
// with a private configuration folder (the fresh host's) and serial-port
// folder per test.
#pragma once

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host_fixture.h"
#include "temp_folder.h"
#include "test_platform.h"

namespace fb = ORSDK2015;

class HostTest : public HostFixture {
protected:
    static void SetUpTestSuite() {
        // Loading traces a line: into the suite's own folder, never the user's.
        static TempFolder suiteConfig;
        fb::host::SetConfigFolder(suiteConfig.Path());
        fb::host::SetTraceFile("");
        std::string error;
        static bool loaded = fb::host::LoadPlugin(VERIMAST_PLUGIN, error);
        ASSERT_TRUE(loaded) << error;
    }
    void SetUp() override {
        HostFixture::SetUp();
        SetEnvironmentValue("VERIMAST_COM_DIR", ports.Path().c_str());
        fb::host::TakeNewTraceLines();
        HudClear();
    }
    void TearDown() override {
        fb::host::DeleteAllComponents();
        HostFixture::TearDown();
        ClearEnvironmentValue("VERIMAST_COM_DIR");
    }

    fb::FBComponent* NewDevice(const char* name = "dev") {
        std::string error;
        fb::FBComponent* d = fb::host::CreateObject("Browsing/Templates/Devices", "Verimast Device", name, error);
        EXPECT_NE(d, nullptr) << error;
        return d;
    }
    static fb::FBProperty* Prop(fb::FBComponent* c, const char* name) {
        fb::FBProperty* p = c->PropertyList.Find(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    static std::string Get(fb::FBComponent* c, const char* name) {
        fb::FBProperty* p = Prop(c, name);
        return p ? p->AsText() : std::string();
    }
    static bool Set(fb::FBComponent* c, const char* name, const std::string& value) {
        std::string error;
        fb::FBProperty* p = Prop(c, name);
        bool ok = p && p->SetText(value.c_str(), error);
        EXPECT_TRUE(ok) << name << " = " << value << ": " << error;
        return ok;
    }
    static void Trigger(fb::FBComponent* c, const char* name) {
        if (auto* a = dynamic_cast<fb::FBPropertyAction*>(Prop(c, name))) a->Trigger();
    }
    std::string ConfigText() const {
        std::ifstream in(config.File("VerimastTracker.txt"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteConfig(const std::string& text) const { config.Write("VerimastTracker.txt", text); }

    // HUD messages as the host's trace shows them ("[HUD] text").
    static void HudClear() { fb::host::TakeNewTraceLines(); }
    static std::vector<std::string> HudTake() {
        std::vector<std::string> hud;
        for (const std::string& line : fb::host::TakeNewTraceLines())
            if (line.rfind("[HUD] ", 0) == 0) hud.push_back(line.substr(6, line.find_last_not_of('\n') - 5));
        return hud;
    }

    TempFolder ports;
};
