// The host's viewer: one pane drawn offscreen with a real OpenGL context
// (Mesa's OSMesa), the registered manipulators drawn over the scene and fed
// the pointer, screenshots as PNG. No display is needed.
//
// A redraw: the context is made current, every piece of GL state is put back
// to its default, the pane is cleared and the scene drawn from the viewing
// camera; then every manipulator whose Active is on gets ViewExpose, in
// creation order, with the pane's viewport, identity matrices and the depth
// test off. Between FBModelRenderBegin and FBModelRenderEnd a manipulator
// draws in scene coordinates with the scene's depth buffer. A bracket a
// manipulator leaves open is closed for it (and logged).
//
// Pointer events reach every active manipulator's ViewInput in pane
// coordinates: origin at the top left, y growing downwards; the pane is
// redrawn after each one that reached a manipulator, as a host's viewer
// redraws on input.
//
// Everything runs on the host's one thread. The SDK's pane size
// (FBManipulator::GetPaneWidth / GetPaneHeight) follows Open.
#pragma once

#include <fbsdk/fbsdk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orhost {
namespace viewer {

// Colours of the scene drawing, as they land in the pixels (R, G, B).
namespace palette {
constexpr std::uint8_t kBackground[3] = {51, 56, 64};
constexpr std::uint8_t kGrid[3] = {92, 92, 92};
constexpr std::uint8_t kGridAxis[3] = {130, 130, 130};  // the lines through the origin
constexpr std::uint8_t kAxisX[3] = {230, 60, 60};       // a null's local X, Y and Z
constexpr std::uint8_t kAxisY[3] = {60, 210, 60};
constexpr std::uint8_t kAxisZ[3] = {70, 110, 240};
constexpr std::uint8_t kCamera[3] = {240, 190, 60};  // a camera's frustum
constexpr std::uint8_t kPath[3] = {90, 200, 235};    // an animated camera's path through its keys
}  // namespace palette

// Sizes in scene units (centimetres).
constexpr double kNullAxisLength = 20.0;
constexpr double kCameraFrustumDepth = 40.0;  // at least; deeper in a larger scene

constexpr int kDefaultPaneWidth = 800;
constexpr int kDefaultPaneHeight = 600;
constexpr int kMaxPaneSide = 8192;

// Sizes the pane (1..kMaxPaneSide a side) and makes the context on first
// use. False with pError when the size is out of range or no context can be made.
bool Open(int pWidth, int pHeight, std::string& pError);
bool IsOpen();
// Drops the context, forgets the manipulators' entries and the camera, and
// puts the pane size back to the default.
void Close();

// The camera the scene is seen from; null: the default perspective that
// frames the scene. Held weakly: a deleted camera falls back to the default.
void SetViewingCamera(ORSDK2015::FBCamera* pCamera);
ORSDK2015::FBCamera* GetViewingCamera();

// A host redraws after every evaluation while its viewer is on.
void SetRedrawOnEvaluate(bool pOn);
bool GetRedrawOnEvaluate();

// One frame at the SDK's pane size (host::SetViewerPaneSize, which Open sets),
// making or resizing the context as needed.
bool Redraw(std::string& pError);
std::uint64_t GetFrameCount();

// The last frame as RGB, top row first; draws one first when the pane, the
// viewing camera or a manipulator's switch changed since (other changes show
// at the next redraw, as in a host between two refreshes).
bool ReadFrame(std::vector<std::uint8_t>& pRgb, int& pWidth, int& pHeight, std::string& pError);
bool Screenshot(const std::string& pPath, std::string& pError);

// One pointer event to every active manipulator. False with pError for a
// point outside the pane. pUsed tells whether a manipulator took it.
bool Pointer(int pX, int pY, ORSDK2015::FBInputType pAction, int pButton, int pModifier, std::string& pError,
             bool* pUsed = nullptr);

// The manipulator registered as ("Manipulators", pEntry): created through
// its creation function on first use, then its Active set to pOn. Null with
// pError when no such class is registered or its creation failed.
ORSDK2015::FBManipulator* SwitchManipulator(const std::string& pEntry, bool pOn, std::string& pError);
// Every manipulator in the scene, in creation order.
std::vector<ORSDK2015::FBManipulator*> GetManipulators();

}  // namespace viewer
}  // namespace orhost
