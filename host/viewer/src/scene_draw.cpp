/*
 * Turns the scene into vertex and colour arrays and draws them with fixed-function OpenGL.
 * ComputeSceneView derives the matrices, the grid size and the light from a camera or from the
 * bounds of the shown models. DrawScene then refills the SceneBuffers in world space, one colour
 * per vertex, and submits surfaces before lines. It counts on the defaults set by ResetGlState,
 * such as open write masks, no bound buffers and counter-clockwise front faces, so that has to run
 * first in the same context.
 */
#include "scene_draw.h"

#include "mesh_sides.h"

#include <orhost/viewer.h>

#include "gl_late.h"

#include <algorithm>
#include <cmath>

using namespace ORSDK2015;

namespace orhost {
namespace viewer {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultVerticalFov = 40.0;

struct Vec3 {
  double x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector stays zero instead of becoming NaN; in AddMesh a triangle without area then simply
// gets the lowest intensity.
Vec3 Normalized(Vec3 a) {
  double n = std::sqrt(Dot(a, a));
  return n > 0 ? a * (1.0 / n) : Vec3{0, 0, 0};
}
// Treats p as a column vector, with the translation in the fourth column. The bottom row is
// ignored, so this suits model matrices but not projections.
Vec3 Transform(const FBMatrix& m, Vec3 p) {
  return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
          m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
          m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

// Builds an OpenGL perspective matrix from the horizontal angle; the vertical extent follows from
// the aspect. Dividing by 360 gives half the angle in radians. With 90 degrees, near 1 and aspect
// 2, right is 1 and top 0.5, so the x and y scales are 1 and 2. pAspect must not be zero, and pFar
// must differ from pNear.
FBMatrix Frustum(double pHorizontalFovDeg, double pAspect, double pNear, double pFar) {
  double right = pNear * std::tan(pHorizontalFovDeg * kPi / 360.0);
  double top = right / pAspect;
  FBMatrix p;
  for (int i = 0; i < 16; ++i) p[i] = 0;
  p(0, 0) = pNear / right;
  p(1, 1) = pNear / top;
  p(2, 2) = -(pFar + pNear) / (pFar - pNear);
  p(2, 3) = -2.0 * pFar * pNear / (pFar - pNear);
  p(3, 2) = -1.0;
  return p;
}

// The box around every shown model: origins, and mesh vertices where there are meshes.
struct Bounds {
  Vec3 lo{0, 0, 0}, hi{0, 0, 0};
  void Add(Vec3 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
};
// Runs pVisit(model, global matrix) for every shown model, in scene order.
template <class F>
void ForEachShownModel(F pVisit) {
  FBScene& scene = FBScene::TheOne();
  for (int i = 0; i < scene.Models.GetCount(); ++i) {
    FBModel* m = scene.Models[i];
    if (!m || !m->Show.GetPropertyValue()) continue;
    FBMatrix g;
    m->GetMatrix(g);
    pVisit(*m, g);
  }
}

Bounds SceneBounds() {
  Bounds b;  // the origin always belongs: the grid is centred there
  ForEachShownModel([&](FBModel& m, const FBMatrix& g) {
    b.Add(Transform(g, {0, 0, 0}));
    // Vertices are local to their model, so each goes through the global matrix before it widens
    // the box.
    if (const FBModelMesh* mesh = m.GetMesh())
      for (const FBVector3d& v : mesh->vertices) b.Add(Transform(g, {v[0], v[1], v[2]}));
  });
  return b;
}

// Rounds up to 1, 2, 5 or 10 times a power of ten, so that grid spacings are round numbers. For 30
// the decade is 10; 10 and 20 are too small, so the result is 50. The lower limit of 0.001 keeps
// log10 away from zero and negative input.
double NiceStep(double pAtLeast) {
  double decade = std::pow(10.0, std::floor(std::log10(std::max(pAtLeast, 1e-3))));
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * decade >= pAtLeast) return f * decade;
  return 10.0 * decade;
}

// The rows of the view rotation are the viewer's right, up and back directions in world space.
// Combining them puts the light behind the viewer, above and to the left, so it moves with the
// view. pView.view must be complete before this runs.
void SetLight(SceneView& pView) {
  const FBMatrix& v = pView.view;
  Vec3 right{v(0, 0), v(0, 1), v(0, 2)}, up{v(1, 0), v(1, 1), v(1, 2)}, back{v(2, 0), v(2, 1), v(2, 2)};
  Vec3 l = Normalized(back + up * 0.6 - right * 0.4);
  pView.toLight[0] = l.x;
  pView.toLight[1] = l.y;
  pView.toLight[2] = l.z;
}

void PushVertex(std::vector<float>& pTo, Vec3 p) {
  pTo.push_back(static_cast<float>(p.x));
  pTo.push_back(static_cast<float>(p.y));
  pTo.push_back(static_cast<float>(p.z));
}
void PushColour(std::vector<std::uint8_t>& pTo, const std::uint8_t* pRgb, int pCount) {
  for (int i = 0; i < pCount; ++i) pTo.insert(pTo.end(), {pRgb[0], pRgb[1], pRgb[2], 255});
}
// Adds two vertices and two colours together; the position and colour arrays must stay in step,
// since DrawArrays takes its count from the positions alone.
void Line(std::vector<float>& pV, std::vector<std::uint8_t>& pC, Vec3 a, Vec3 b, const std::uint8_t* pRgb) {
  PushVertex(pV, a);
  PushVertex(pV, b);
  PushColour(pC, pRgb, 2);
}

void AddGrid(const SceneView& pView, SceneBuffers& pB) {
  // ComputeSceneView makes gridHalf ten steps, so n is 10 and there are 21 lines each way.
  // Rounding keeps a quotient just under 10 from losing the outer lines.
  int n = static_cast<int>(std::lround(pView.gridHalf / pView.gridStep));
  double h = pView.gridHalf;
  for (int i = -n; i <= n; ++i) {
    double t = i * pView.gridStep;
    const std::uint8_t* c = i == 0 ? palette::kGridAxis : palette::kGrid;
    Line(pB.thinLines, pB.thinColours, {t, 0, -h}, {t, 0, h}, c);
    Line(pB.thinLines, pB.thinColours, {-h, 0, t}, {h, 0, t}, c);
  }
}

// The end points go through the full matrix, so the axes turn and scale with their model.
void AddAxes(const FBMatrix& g, SceneBuffers& pB) {
  Vec3 o = Transform(g, {0, 0, 0});
  double l = kNullAxisLength;
  Line(pB.thickLines, pB.thickColours, o, Transform(g, {l, 0, 0}), palette::kAxisX);
  Line(pB.thickLines, pB.thickColours, o, Transform(g, {0, l, 0}), palette::kAxisY);
  Line(pB.thickLines, pB.thickColours, o, Transform(g, {0, 0, l}), palette::kAxisZ);
}

void AddFrustum(FBCamera& pCamera, const FBMatrix& g, SceneBuffers& pB) {
  // Kept clear of 0 and 180 degrees, where the tangent below would flatten the frustum or blow it
  // up.
  double fov = std::min(170.0, std::max(1.0, static_cast<double>(pCamera.FieldOfView.GetPropertyValue())));
  double w = pCamera.FilmSizeWidth.GetPropertyValue(), h = pCamera.FilmSizeHeight.GetPropertyValue();
  double aspect = w > 0 && h > 0 ? w / h : 4.0 / 3.0;
  // The camera looks along +X, so depth lies on X, half the height on Y and half the width on Z.
  // With 90 degrees and the 4:3 fallback, sz equals d and sy is 0.75 * d.
  double d = kCameraFrustumDepth, sz = d * std::tan(fov * kPi / 360.0), sy = sz / aspect;
  Vec3 apex = Transform(g, {0, 0, 0});
  // The corners run round the rectangle, so joining each to the next, modulo 4, closes it. The
  // first two are the upper ones, where the triangle below is attached.
  Vec3 c[4] = {Transform(g, {d, sy, sz}), Transform(g, {d, sy, -sz}), Transform(g, {d, -sy, -sz}),
               Transform(g, {d, -sy, sz})};
  for (int i = 0; i < 4; ++i) {
    Line(pB.thickLines, pB.thickColours, apex, c[i], palette::kCamera);
    Line(pB.thickLines, pB.thickColours, c[i], c[(i + 1) % 4], palette::kCamera);
  }
  // The up side, as a small triangle over the far edge.
  Vec3 top = Transform(g, {d, sy * 1.6, 0});
  Line(pB.thickLines, pB.thickColours, c[0], top, palette::kCamera);
  Line(pB.thickLines, pB.thickColours, top, c[1], palette::kCamera);
}

// Adding 0.5 rounds to nearest: channel 0.5 at intensity 1 gives 128. The upper limit holds full
// white at 255.
std::uint8_t Shade(double pChannel, double pIntensity) {
  double v = std::min(1.0, std::max(0.0, pChannel)) * pIntensity * 255.0 + 0.5;
  return static_cast<std::uint8_t>(std::min(255.0, v));
}

void AddMesh(const std::shared_ptr<const FBModelMesh>& pShared, const FBMatrix& g, Vec3 pToLight, SceneBuffers& pB) {
  const FBModelMesh& pMesh = *pShared;
  const std::size_t vertices = pMesh.vertices.size();
  // Colours count as per vertex only when there is exactly one for each; otherwise the whole mesh
  // takes its single colour.
  const bool perVertex = pMesh.colors.size() == vertices;
  // A closed surface goes into the one-sided buffer, turned to face out
  // where it is wound the other way (or mirrored by its model's scaling).
  const bool closed = IsClosedSurface(pShared);
  bool turn = false;
  if (closed) {
    double volume = 0;
    for (std::size_t t = 0; t + 2 < pMesh.triangles.size(); t += 3) {
      Vec3 p[3];
      for (int k = 0; k < 3; ++k) {
        const FBVector3d& v = pMesh.vertices[static_cast<std::size_t>(pMesh.triangles[t + k])];
        p[k] = Transform(g, {v[0], v[1], v[2]});
      }
      // Each term is six times the signed volume of the tetrahedron between the origin and the
      // triangle. Over a closed surface the sum is positive when the triangles wind
      // counter-clockwise seen from outside, wherever the mesh stands. The triangle (1,0,0),
      // (0,1,0), (0,0,1) adds 1; with two corners swapped it adds -1. Using transformed points
      // lets a mirroring matrix flip the sign too.
      volume += Dot(p[0], Cross(p[1], p[2]));
    }
    turn = volume < 0;
  }
  std::vector<float>& into = closed ? pB.closedTriangles : pB.triangles;
  std::vector<std::uint8_t>& colours = closed ? pB.closedTriangleColours : pB.triangleColours;
  // An incomplete triple at the end is ignored: eight indices make two triangles.
  for (std::size_t t = 0; t + 2 < pMesh.triangles.size(); t += 3) {
    int index[3] = {pMesh.triangles[t], pMesh.triangles[t + 1], pMesh.triangles[t + 2]};
    bool inside = true;
    for (int i : index) inside = inside && i >= 0 && static_cast<std::size_t>(i) < vertices;
    // One index out of range drops the whole triangle, before any vertex is read through it.
    if (!inside) continue;
    Vec3 p[3];
    for (int k = 0; k < 3; ++k) {
      const FBVector3d& v = pMesh.vertices[static_cast<std::size_t>(index[k])];
      p[k] = Transform(g, {v[0], v[1], v[2]});
    }
    // The normal is taken from the world-space corners, so it matches pToLight even under uneven
    // scaling.
    Vec3 n = Normalized(Cross(p[1] - p[0], p[2] - p[0]));
    // Both sides lit alike: imported windings are not always consistent.
    double intensity = 0.3 + 0.7 * std::fabs(Dot(n, pToLight));
    for (int j = 0; j < 3; ++j) {
      // When turning, j = 0, 1, 2 picks corners 0, 2, 1, which reverses the winding. Position and
      // colour both use k, so each corner keeps its own colour.
      int k = turn && j > 0 ? 3 - j : j;
      const FBColor& c = perVertex ? pMesh.colors[static_cast<std::size_t>(index[k])] : pMesh.color;
      std::uint8_t rgb[3] = {Shade(c[0], intensity), Shade(c[1], intensity), Shade(c[2], intensity)};
      PushVertex(into, p[k]);
      PushColour(colours, rgb, 1);
    }
  }
}

// The pointers refer to client memory, which OpenGL accepts only while no array buffer is bound;
// otherwise it would read them as offsets into that buffer. Three floats make one vertex.
void DrawArrays(GLenum pMode, const std::vector<float>& pVertices, const std::vector<std::uint8_t>& pColours) {
  if (pVertices.empty()) return;
  glVertexPointer(3, GL_FLOAT, 0, pVertices.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, pColours.data());
  glDrawArrays(pMode, 0, static_cast<GLsizei>(pVertices.size() / 3));
}

// A matrix stack has a depth of at least 1 and its last entry cannot be popped, hence the stop at
// 1. The matrix mode stays at pMode afterwards.
void PopToDepth(GLenum pMode, GLenum pDepthQuery) {
  glMatrixMode(pMode);
  GLint depth = 1;
  glGetIntegerv(pDepthQuery, &depth);
  for (; depth > 1; --depth) glPopMatrix();
  glLoadIdentity();
}
}  // namespace

SceneView ComputeSceneView(FBCamera* pCamera, int pWidth, int pHeight) {
  SceneView v;
  double aspect = pHeight > 0 ? static_cast<double>(pWidth) / pHeight : 1.0;
  Bounds b = SceneBounds();
  Vec3 centre = (b.lo + b.hi) * 0.5;
  // Half the box diagonal, but at least 100, so that an empty scene still gets a usable view: the
  // step is then NiceStep(20) = 20 and the grid reaches from -200 to 200.
  double radius = std::max(100.0, std::sqrt(Dot(b.hi - b.lo, b.hi - b.lo)) * 0.5);
  v.gridStep = NiceStep(radius / 5.0);
  v.gridHalf = v.gridStep * 10.0;
  if (pCamera) {
    FBMatrix g, inverse;
    pCamera->GetMatrix(g);
    FBMatrixOrthogonalize(g);
    FBMatrixInverse(inverse, g);
    // The camera's +X becomes OpenGL's -Z, its +Y stays up.
    FBMatrix toGl;
    for (int i = 0; i < 16; ++i) toGl[i] = 0;
    // The camera's +Z becomes OpenGL's +X, to the right: the point (5, 1, 2) in camera space comes
    // out as (2, 1, -5).
    toGl(0, 2) = 1;
    toGl(1, 1) = 1;
    toGl(2, 0) = -1;
    toGl(3, 3) = 1;
    FBMatrixMult(v.view, toGl, inverse);
    double fov = std::min(170.0, std::max(1.0, static_cast<double>(pCamera->FieldOfView.GetPropertyValue())));
    // The limits keep near above zero and far beyond near, whatever the camera's properties say;
    // Frustum divides by their difference.
    double nearPlane = std::max(0.01, static_cast<double>(pCamera->NearPlaneDistance.GetPropertyValue()));
    double farPlane = std::max(nearPlane * 1.01, static_cast<double>(pCamera->FarPlaneDistance.GetPropertyValue()));
    v.projection = Frustum(fov, aspect, nearPlane, farPlane);
    v.camera = pCamera;
  } else {
    double vfov = kDefaultVerticalFov * kPi / 180.0;
    double hfov = 2.0 * std::atan(std::tan(vfov / 2.0) * aspect);
    // The narrower angle decides the fit. At aspect 2 that is the vertical 40 degrees; at aspect
    // 0.5 the horizontal angle is only about 20.6 degrees and takes over.
    double fit = std::min(vfov, hfov);
    // A sphere touches the edge of a view cone at radius / sin(half angle), and 5 percent is added
    // as a margin. For radius 100 and 40 degrees the eye stands about 307 away.
    double distance = radius / std::sin(fit / 2.0) * 1.05;
    Vec3 forward = Normalized(Vec3{-1.0, -0.55, -1.35});
    Vec3 eye = centre - forward * distance;
    // forward is never vertical, so this cross product is not zero. up needs no normalizing, being
    // the product of two perpendicular unit vectors.
    Vec3 side = Normalized(Cross(forward, {0, 1, 0}));
    Vec3 up = Cross(side, forward);
    Vec3 rows[3] = {side, up, forward * -1.0};
    // The rows are the viewer's axes; the last column moves the eye to the origin of view space.
    for (int r = 0; r < 3; ++r) {
      v.view(r, 0) = rows[r].x;
      v.view(r, 1) = rows[r].y;
      v.view(r, 2) = rows[r].z;
      v.view(r, 3) = -Dot(rows[r], eye);
    }
    double hfovDeg = hfov * 180.0 / kPi;
    // Usually this comes to 1. In a narrow pane the eye moves far back, and the near plane follows
    // it to save depth precision.
    double nearPlane = std::max(1.0, distance - radius * 4.0);
    v.projection = Frustum(hfovDeg, aspect, nearPlane, distance + radius * 4.0 + v.gridHalf);
  }
  SetLight(v);
  return v;
}

// Needs a current context. The stacks are emptied first, because each pop brings back old state
// that the explicit settings further down must override.
void ResetGlState(int pWidth, int pHeight, unsigned pDrawBuffer) {
  GLint depth = 0;
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  for (; depth > 0; --depth) glPopAttrib();
  glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  for (; depth > 0; --depth) glPopClientAttrib();
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  // Counting down leaves unit 0 active at the end. Texture matrices, bindings and coordinate
  // arrays belong to a unit, so each one is reset in turn.
  for (GLint u = units - 1; u >= 0; --u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    PopToDepth(GL_TEXTURE, GL_TEXTURE_STACK_DEPTH);
    for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP}) {
      glDisable(target);
      glBindTexture(target, 0);
    }
    for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(gen);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  PopToDepth(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH);
  PopToDepth(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH);

  glUseProgram(0);
  // The draw and read buffers are state of the bound framebuffer, so the default one has to be
  // bound before they are chosen. Likewise the element buffer binding belongs to the vertex array
  // object, which is therefore released before the buffers.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  for (GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
    glBindBuffer(target, 0);
  glDrawBuffer(pDrawBuffer);
  glReadBuffer(pDrawBuffer);

  for (GLenum cap : {GL_BLEND,
                     GL_CULL_FACE,
                     GL_SCISSOR_TEST,
                     GL_STENCIL_TEST,
                     GL_ALPHA_TEST,
                     GL_LIGHTING,
                     GL_COLOR_MATERIAL,
                     GL_FOG,
                     GL_LINE_SMOOTH,
                     GL_POINT_SMOOTH,
                     GL_POLYGON_SMOOTH,
                     GL_LINE_STIPPLE,
                     GL_POLYGON_STIPPLE,
                     GL_POLYGON_OFFSET_FILL,
                     GL_POLYGON_OFFSET_LINE,
                     GL_POLYGON_OFFSET_POINT,
                     GL_COLOR_LOGIC_OP,
                     GL_NORMALIZE,
                     GL_RESCALE_NORMAL,
                     GL_DITHER,
                     GL_MULTISAMPLE,
                     GL_SAMPLE_ALPHA_TO_COVERAGE,
                     GL_SAMPLE_COVERAGE,
                     GL_RASTERIZER_DISCARD,
                     GL_FRAMEBUFFER_SRGB,
                     GL_DEPTH_CLAMP,
                     GL_PRIMITIVE_RESTART,
                     GL_PROGRAM_POINT_SIZE,
                     GL_VERTEX_PROGRAM_TWO_SIDE,
                     GL_POINT_SPRITE,
                     GL_COLOR_SUM})
    glDisable(cap);
  for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
  // OpenGL guarantees at least eight lights and six clip planes, so these enums exist everywhere.
  for (int i = 0; i < 6; ++i) glDisable(GL_CLIP_PLANE0 + i);
  for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY,
                       GL_FOG_COORD_ARRAY, GL_SECONDARY_COLOR_ARRAY})
    glDisableClientState(array);

  glViewport(0, 0, pWidth, pHeight);
  glScissor(0, 0, pWidth, pHeight);
  glDepthRange(0.0, 1.0);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(~0u);
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glAlphaFunc(GL_ALWAYS, 0.0f);
  glCullFace(GL_BACK);
  glLogicOp(GL_COPY);
  glBlendFunc(GL_ONE, GL_ZERO);
  glBlendEquation(GL_FUNC_ADD);
  glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glFrontFace(GL_CCW);
  glLineWidth(1.0f);
  glPointSize(1.0f);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  for (GLenum p : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_UNPACK_ROW_LENGTH,
                   GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS})
    glPixelStorei(p, 0);
  // Alignment defaults to 4, not 0, and so stands outside the loop.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glMatrixMode(GL_MODELVIEW);
}

void DrawScene(const SceneView& pView, int pWidth, int pHeight, SceneBuffers& pB) {
  // Clearing a vector keeps its capacity, so later frames of similar size need no new allocations.
  for (auto* v : {&pB.thinLines, &pB.thickLines, &pB.triangles, &pB.closedTriangles}) v->clear();
  for (auto* c : {&pB.thinColours, &pB.thickColours, &pB.triangleColours, &pB.closedTriangleColours}) c->clear();
  AddGrid(pView, pB);
  Vec3 toLight{pView.toLight[0], pView.toLight[1], pView.toLight[2]};
  ForEachShownModel([&](FBModel& m, const FBMatrix& g) {
    // The mesh is tested first, so a camera that has one is drawn as a mesh. The camera looked
    // through, if it has none, gets neither frustum nor axes.
    if (m.GetMesh()) {
      AddMesh(m.GetMeshShared(), g, toLight, pB);
    } else if (m.Is(FBCamera::TypeInfo)) {
      if (&m != pView.camera) AddFrustum(static_cast<FBCamera&>(m), g, pB);
    } else {
      AddAxes(g, pB);
    }
  });

  glClearColor(palette::kBackground[0] / 255.0f, palette::kBackground[1] / 255.0f, palette::kBackground[2] / 255.0f,
               1.0f);
  glClearDepth(1.0);
  // glClear obeys the write masks and the scissor test, which ResetGlState has opened and switched
  // off.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glViewport(0, 0, pWidth, pHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(pView.projection.mValue);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(pView.view.mValue);
  glEnable(GL_DEPTH_TEST);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // Lines lying on a surface stay visible.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
  // Open surfaces are drawn without culling, as either side may face the viewer; only the closed
  // ones, whose winding AddMesh has settled, can lose their back faces.
  DrawArrays(GL_TRIANGLES, pB.triangles, pB.triangleColours);
  glEnable(GL_CULL_FACE);
  DrawArrays(GL_TRIANGLES, pB.closedTriangles, pB.closedTriangleColours);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  DrawArrays(GL_LINES, pB.thinLines, pB.thinColours);
  glLineWidth(2.0f);
  DrawArrays(GL_LINES, pB.thickLines, pB.thickColours);

  glLineWidth(1.0f);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace viewer
}  // namespace orhost
