// Host type ids of the plug-in's classes, taken from the host's global type
// counter in one fixed order. Classes still to come keep their place.
#include "verimast_solver.h"

using namespace ORSDK2015;

namespace {
int g_cameraImportTypeId = FBPlug::TypeInfo++;  // VerimastCameraImport
int g_manipTypeId = FBPlug::TypeInfo++;         // VerimastManip
}  // namespace

FBSDK_IMPLEMENT_CLASS(VerimastSolver)

namespace {
int g_layoutTypeId = FBPlug::TypeInfo++;  // VerimastSolverLayout
}  // namespace
