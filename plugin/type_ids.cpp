// Host type ids of the plug-in's classes, taken from the host's global type
// counter in one fixed order. Classes still to come keep their place.
#include "verimast_camera_import.h"
#include "verimast_manip.h"
#include "verimast_solver.h"
#include "verimast_solver_layout.h"

using namespace ORSDK2015;

FBSDK_IMPLEMENT_CLASS(VerimastCameraImport)

FBSDK_IMPLEMENT_CLASS(VerimastManip)

FBSDK_IMPLEMENT_CLASS(VerimastSolver)

FBSDK_IMPLEMENT_CLASS(VerimastSolverLayout)
FBSDK_IMPLEMENT_CLASS(MyArrow)
