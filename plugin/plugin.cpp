// The plug-in's outer shell: the library object and its hooks, the host's
// entry points and the registration table.
#include <fbsdk/fbsdk.h>

#include <mutex>

#include "verimast_camera_import.h"
#include "verimast_manip.h"
#include "verimast_solver.h"
#include "verimast_solver_layout.h"

using namespace ORSDK2015;

#if defined(_WIN32)
#define VERIMAST_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define VERIMAST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// ---- Creation functions ---------------------------------------------------------

template <class T>
HIObject Create(T* object) {
    if (object->FBCreate()) return object->GetHIObject();
    object->FBDelete();
    return nullptr;
}

HIObject CreateDevice(HIObject, const char* name, void*) { return Create(new VerimastSolver(name)); }
HIObject CreateLayout(HIObject device, const char*, void*) {
    return Create(new VerimastSolverLayout(dynamic_cast<FBConstraint*>(FBGetFBObject(device))));
}

// ---- The registration table, registered at most once per process ------------------
// (the importer is not in it: the ready hook creates it)

struct Registration {
    const char* group;
    const char* name;
    const char* description;
    FBObjectCreationFn create;
    const char* icon;
};

const Registration kRegistrations[] = {
    {"Manipulators", "Verimast Manip", "Verimast Manipulator", VerimastManip::Create, "openreality_noicon.png"},
    {"Browsing/Templates/Devices", "Verimast Device", "Verimast Device", CreateDevice, "devices_verimast.png"},
    {"FbxStorable/Constraint", "VerimastSolver", "Verimast Device", CreateDevice, "devices_verimast.png"},
    {"UI_Associated_ClassName", "VerimastSolver", "VerimastSolver Constraint Layout", CreateLayout,
     "openreality_noicon.png"},
};

std::once_flag g_registerOnce;

// Both the load notification and the entry point ask; the first one registers.
void RegisterAll() {
    std::call_once(g_registerOnce, [] {
        for (const Registration& r : kRegistrations)
            FBObject_Register(r.group, r.name, r.description, r.create, true, r.icon);
    });
}

// ---- The library object ---------------------------------------------------------

class VerimastLibrary : public FBLibrary {
public:
    bool LibInit() override { return true; }
    bool LibOpen() override { return true; }
    bool LibReady() override {
        VerimastSolver::AddPropertyViews();
        m_importer = new VerimastCameraImport;
        m_importer->FBCreate();
        m_importer->Activate(true);
        return true;
    }
    bool LibClose() override { return true; }
    bool LibRelease() override {
        if (m_importer) m_importer->FBDelete();
        m_importer = nullptr;
        return true;
    }

private:
    VerimastCameraImport* m_importer = nullptr;
};

VerimastLibrary g_library;

// The operating system's process-attach notification: the runtime constructs
// the library's static objects as the library loads (on Windows from its
// DLL_PROCESS_ATTACH), after the ones above in this file.
struct OnProcessAttach {
    OnProcessAttach() { RegisterAll(); }
} g_onProcessAttach;

}  // namespace

VERIMAST_PLUGIN_EXPORT void EntryPointverimastdevice(kFBDllOperation operation) {
    if (operation == kFBDllLoad) RegisterAll();
}

VERIMAST_PLUGIN_EXPORT bool LIBRARY_INIT(void*) { return true; }
