// Drawing the scene as a user of a 3D host expects to see it: a ground grid,
// nulls as small axes, cameras as frusta, meshes flat-shaded in their colours.
#pragma once

#include <fbsdk/fbsdk.h>

#include <cstdint>
#include <vector>

namespace orhost {
namespace viewer {

// Where the scene is seen from; matrices column by column, as OpenGL takes them.
struct SceneView {
  ORSDK2015::FBMatrix projection;
  ORSDK2015::FBMatrix view;
  ORSDK2015::FBCamera* camera = nullptr;  // looked through, so not drawn
  double toLight[3] = {0, 1, 0};          // world direction towards the light
  double gridStep = 10;                   // spacing of the grid lines
  double gridHalf = 100;                  // the grid spans -half..half on X and Z
  double frustumDepth = 40;               // how deep cameras' frusta are drawn
};

// A scene camera looks down its local +X axis with +Y up and its horizontal
// field of view; without one, the default perspective frames every shown
// model (meshes, cameras' frusta and paths), the pane's top band left clear
// for overlays.
SceneView ComputeSceneView(ORSDK2015::FBCamera* pCamera, int pWidth, int pHeight);

// Arrays reused from frame to frame.
struct SceneBuffers {
  std::vector<float> thinLines, thickLines, triangles;
  std::vector<std::uint8_t> thinColours, thickColours, triangleColours;
  // Triangles of closed surfaces, wound counter-clockwise seen from outside:
  // drawn from their outer side only.
  std::vector<float> closedTriangles;
  std::vector<std::uint8_t> closedTriangleColours;
  std::vector<float> points;  // the keys on cameras' paths
  std::vector<std::uint8_t> pointColours;
  std::vector<ORSDK2015::FBVector3d> path;  // one camera's path at a time
};

// Everything the drawing relies on back at its default, whatever a
// manipulator left behind: attribute and matrix stacks, enables, bindings,
// programs, client arrays, pixel storage, texture units. pDrawBuffer: the
// context's own colour buffer.
void ResetGlState(int pWidth, int pHeight, unsigned pDrawBuffer);
// Clears the pane and draws the scene; leaves the state as ResetGlState does.
void DrawScene(const SceneView& pView, int pWidth, int pHeight, SceneBuffers& pBuffers);

}  // namespace viewer
}  // namespace orhost
