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

// ---- Registration steps, each at most once per process ----------------------------

std::once_flag g_manipOnce, g_importerOnce, g_deviceTemplateOnce, g_deviceStorableOnce, g_layoutOnce;
bool g_manipRegistered = false;
bool g_deviceTemplateRegistered = false;
bool g_deviceStorableRegistered = false;
bool g_layoutRegistered = false;

void RegisterAll() {
    std::call_once(g_manipOnce, [] {
        g_manipRegistered = FBObject_Register("Manipulators", "Verimast Manip", "Verimast Manipulator",
                                              VerimastManip::Create, true, "openreality_noicon.png");
    });
    std::call_once(g_importerOnce, [] {});  // the importer is created by the ready hook, not registered
    std::call_once(g_deviceTemplateOnce, [] {
        g_deviceTemplateRegistered = FBObject_Register("Browsing/Templates/Devices", "Verimast Device",
                                                       "Verimast Device", CreateDevice, true, "devices_verimast.png");
    });
    std::call_once(g_deviceStorableOnce, [] {
        g_deviceStorableRegistered = FBObject_Register("FbxStorable/Constraint", "VerimastSolver", "Verimast Device",
                                                       CreateDevice, true, "devices_verimast.png");
    });
    std::call_once(g_layoutOnce, [] {
        g_layoutRegistered = FBObject_Register("UI_Associated_ClassName", "VerimastSolver",
                                               "VerimastSolver Constraint Layout", CreateLayout, true,
                                               "openreality_noicon.png");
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

// The operating system's process-attach notification (on Windows the C
// runtime runs constructors from the library's DLL_PROCESS_ATTACH).
__attribute__((constructor)) void OnProcessAttach() { RegisterAll(); }

}  // namespace

VERIMAST_PLUGIN_EXPORT void EntryPointverimastdevice(kFBDllOperation operation) {
    if (operation == kFBDllLoad) RegisterAll();
}

VERIMAST_PLUGIN_EXPORT bool LIBRARY_INIT(void*) { return true; }
