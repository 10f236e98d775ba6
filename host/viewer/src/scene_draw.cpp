#include "scene_draw.h"

#include "mesh_sides.h"
#include "model_path.h"

#include <orhost/viewer.h>

#include "gl_late.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace ORSDK2015;

namespace orhost {
namespace viewer {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDefaultVerticalFov = 40.0;
// The default view: the share of each half of the pane kept clear around the
// scene, the top band left to overlays drawn over it (a heads-up display),
// and how near it comes to a lone point.
constexpr double kFramingMargin = 0.08;
constexpr double kOverlayBand = 0.24;
constexpr double kNearestFraming = 150.0;
// A camera's frustum is drawn this share of half the shown scene's diagonal
// deep (at least kCameraFrustumDepth), so it reads beside what it looks at.
constexpr double kFrustumShare = 0.3;
// The light on a face turned away from it: enough that a mesh in a mid or
// light colour still stands out from the dark background everywhere.
constexpr double kAmbient = 0.6;
constexpr float kPathKeySize = 5.0f;  // pixels across a key's dot on a path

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

Vec3 Of(const FBVector3d& v) { return {v[0], v[1], v[2]}; }

// What the scene shows, for framing it: every shown model's mesh vertices
// or origin and every camera's path, the camera looked through aside.
void ScenePoints(const FBCamera* pLookingThrough, std::vector<Vec3>& pPoints, std::vector<FBVector3d>& pPath) {
  pPoints.clear();
  ForEachShownModel([&](FBModel& m, const FBMatrix& g) {
    if (&m == pLookingThrough) return;
    // A mesh is its vertices; a null or a camera shows at its origin.
    if (const FBModelMesh* mesh = m.GetMesh())
      for (const FBVector3d& v : mesh->vertices) pPoints.push_back(Transform(g, {v[0], v[1], v[2]}));
    else
      pPoints.push_back(Transform(g, {0, 0, 0}));
    if (m.Is(FBCamera::TypeInfo)) {
      ModelPath(m, pPath);
      for (const FBVector3d& p : pPath) pPoints.push_back(Of(p));
    }
  });
}

// The eye on the line of sight pForward nearest the points from which each
// of them lies inside the view: pTanSide to the left and right, pTanUp above
// and pTanDown below the centre of the pane (the tangents of those angles).
Vec3 FitEye(const std::vector<Vec3>& pPoints, Vec3 pSide, Vec3 pUp, Vec3 pForward, double pTanSide, double pTanUp,
            double pTanDown) {
  // A point at (x, y) across and z along the sight is inside when
  // |x - ex| <= tanSide (z - ez), y - ey <= tanUp (z - ez), ey - y <= tanDown (z - ez).
  const double inf = std::numeric_limits<double>::infinity();
  double sideLo = -inf, sideHi = inf, upLo = -inf, upHi = inf, nearest = inf;
  for (const Vec3& p : pPoints) {
    double x = Dot(p, pSide), y = Dot(p, pUp), z = Dot(p, pForward);
    sideLo = std::max(sideLo, x - pTanSide * z);
    sideHi = std::min(sideHi, x + pTanSide * z);
    upLo = std::max(upLo, y - pTanUp * z);
    upHi = std::min(upHi, y + pTanDown * z);
    nearest = std::min(nearest, z);
  }
  double ez = std::min((sideHi - sideLo) / (2.0 * pTanSide), (upHi - upLo) / (pTanUp + pTanDown));
  // A lone point, or a few close together, is seen from some way off.
  ez = std::min(ez, nearest - kNearestFraming);
  double ex = 0.5 * (sideLo + sideHi);
  double ey = 0.5 * ((upLo + pTanUp * ez) + (upHi - pTanDown * ez));
  return pSide * ex + pUp * ey + pForward * ez;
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

void SetLight(SceneView& pView) {
  const FBMatrix& v = pView.view;
  Vec3 right{v(0, 0), v(0, 1), v(0, 2)}, up{v(1, 0), v(1, 1), v(1, 2)}, back{v(2, 0), v(2, 1), v(2, 2)};
  // From the front, above and to the right.
  Vec3 l = Normalized(back + up * 0.5 + right * 0.3);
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

// A camera's frustum pDepth deep: the apex, the four far corners (top left
// and right, bottom right and left as the camera sees them) and the tip of
// the triangle over the far top edge that marks its up side.
constexpr int kFrustumCorners = 6;
void FrustumCorners(FBCamera& pCamera, const FBMatrix& g, double pDepth, Vec3 (&pOut)[kFrustumCorners]) {
  double fov = std::min(170.0, std::max(1.0, static_cast<double>(pCamera.FieldOfView.GetPropertyValue())));
  double w = pCamera.FilmSizeWidth.GetPropertyValue(), h = pCamera.FilmSizeHeight.GetPropertyValue();
  double aspect = w > 0 && h > 0 ? w / h : 4.0 / 3.0;
  double d = pDepth, sz = d * std::tan(fov * kPi / 360.0), sy = sz / aspect;
  pOut[0] = Transform(g, {0, 0, 0});
  pOut[1] = Transform(g, {d, sy, sz});
  pOut[2] = Transform(g, {d, sy, -sz});
  pOut[3] = Transform(g, {d, -sy, -sz});
  pOut[4] = Transform(g, {d, -sy, sz});
  pOut[5] = Transform(g, {d, sy * 1.6, 0});
}

void AddFrustum(FBCamera& pCamera, const FBMatrix& g, double pDepth, SceneBuffers& pB) {
  Vec3 p[kFrustumCorners];
  FrustumCorners(pCamera, g, pDepth, p);
  const Vec3* c = p + 1;
  for (int i = 0; i < 4; ++i) {
    Line(pB.thickLines, pB.thickColours, p[0], c[i], palette::kCamera);
    Line(pB.thickLines, pB.thickColours, c[i], c[(i + 1) % 4], palette::kCamera);
  }
  Line(pB.thickLines, pB.thickColours, c[0], p[5], palette::kCamera);
  Line(pB.thickLines, pB.thickColours, p[5], c[1], palette::kCamera);
}

// An animated camera's path through its translation keys, a dot at each key.
void AddPath(FBModel& pModel, SceneBuffers& pB) {
  ModelPath(pModel, pB.path);
  for (std::size_t i = 0; i < pB.path.size(); ++i) {
    PushVertex(pB.points, Of(pB.path[i]));
    PushColour(pB.pointColours, palette::kPath, 1);
    if (i > 0) Line(pB.thickLines, pB.thickColours, Of(pB.path[i - 1]), Of(pB.path[i]), palette::kPath);
  }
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
      volume += Dot(p[0], Cross(p[1], p[2]));
    }
    turn = volume < 0;
  }
  std::vector<float>& into = closed ? pB.closedTriangles : pB.triangles;
  std::vector<std::uint8_t>& colours = closed ? pB.closedTriangleColours : pB.triangleColours;
  for (std::size_t t = 0; t + 2 < pMesh.triangles.size(); t += 3) {
    int index[3] = {pMesh.triangles[t], pMesh.triangles[t + 1], pMesh.triangles[t + 2]};
    bool inside = true;
    for (int i : index) inside = inside && i >= 0 && static_cast<std::size_t>(i) < vertices;
    if (!inside) continue;
    Vec3 p[3];
    for (int k = 0; k < 3; ++k) {
      const FBVector3d& v = pMesh.vertices[static_cast<std::size_t>(index[k])];
      p[k] = Transform(g, {v[0], v[1], v[2]});
    }
    Vec3 n = Normalized(Cross(p[1] - p[0], p[2] - p[0]));
    // Both sides lit alike: imported windings are not always consistent.
    double intensity = kAmbient + (1.0 - kAmbient) * std::fabs(Dot(n, pToLight));
    for (int j = 0; j < 3; ++j) {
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
  std::vector<Vec3> points;
  std::vector<FBVector3d> path;
  ScenePoints(pCamera, points, path);
  Bounds b;  // the origin always belongs: the grid is centred there
  for (const Vec3& p : points) b.Add(p);
  double radius = std::max(100.0, std::sqrt(Dot(b.hi - b.lo, b.hi - b.lo)) * 0.5);
  v.gridStep = NiceStep(radius / 5.0);
  v.gridHalf = v.gridStep * 10.0;
  Bounds shown{points.empty() ? Vec3{0, 0, 0} : points[0], points.empty() ? Vec3{0, 0, 0} : points[0]};
  for (const Vec3& p : points) shown.Add(p);
  v.frustumDepth =
      std::max(kCameraFrustumDepth, std::sqrt(Dot(shown.hi - shown.lo, shown.hi - shown.lo)) * 0.5 * kFrustumShare);
  if (pCamera) {
    FBMatrix g, inverse;
    pCamera->GetMatrix(g);
    FBMatrixOrthogonalize(g);
    FBMatrixInverse(inverse, g);
    // The camera's +X becomes OpenGL's -Z, its +Y stays up.
    FBMatrix toGl;
    for (int i = 0; i < 16; ++i) toGl[i] = 0;
    toGl(0, 2) = 1;
    toGl(1, 1) = 1;
    toGl(2, 0) = -1;
    toGl(3, 3) = 1;
    FBMatrixMult(v.view, toGl, inverse);
    double fov = std::min(170.0, std::max(1.0, static_cast<double>(pCamera->FieldOfView.GetPropertyValue())));
    double nearPlane = std::max(0.01, static_cast<double>(pCamera->NearPlaneDistance.GetPropertyValue()));
    double farPlane = std::max(nearPlane * 1.01, static_cast<double>(pCamera->FarPlaneDistance.GetPropertyValue()));
    v.projection = Frustum(fov, aspect, nearPlane, farPlane);
    v.camera = pCamera;
  } else {
    // Framed as a host frames all: seen from above and in front, as close as
    // keeps everything shown (cameras' frusta too) inside the pane.
    ForEachShownModel([&](FBModel& m, const FBMatrix& g) {
      if (!m.Is(FBCamera::TypeInfo) || m.GetMesh()) return;
      Vec3 corners[kFrustumCorners];
      FrustumCorners(static_cast<FBCamera&>(m), g, v.frustumDepth, corners);
      points.insert(points.end(), std::begin(corners), std::end(corners));
    });
    // Nothing shown: the ground about the origin, as a 2 m cube there would be framed.
    if (points.empty())
      for (int i = 0; i < 8; ++i) points.push_back({i & 1 ? 100.0 : -100.0, i & 2 ? 200.0 : 0.0, i & 4 ? 100.0 : -100.0});
    double tanUp = std::tan(kDefaultVerticalFov * kPi / 360.0);
    double tanSide = tanUp * aspect;
    Vec3 forward = Normalized(Vec3{-1.0, -0.9, -1.35});
    Vec3 side = Normalized(Cross(forward, {0, 1, 0}));
    Vec3 up = Cross(side, forward);
    double keep = 1.0 - kFramingMargin;
    Vec3 eye = FitEye(points, side, up, forward, tanSide * keep, tanUp * (1.0 - 2.0 * kOverlayBand) * keep,
                      tanUp * keep);
    Vec3 rows[3] = {side, up, forward * -1.0};
    for (int r = 0; r < 3; ++r) {
      v.view(r, 0) = rows[r].x;
      v.view(r, 1) = rows[r].y;
      v.view(r, 2) = rows[r].z;
      v.view(r, 3) = -Dot(rows[r], eye);
    }
    // Depth range: from a little before the nearest point to past the grid's far corners.
    double nearest = std::numeric_limits<double>::infinity(), farthest = 0;
    for (const Vec3& p : points) {
      double z = Dot(p - eye, forward);
      nearest = std::min(nearest, z);
      farthest = std::max(farthest, z);
    }
    for (double gx : {-v.gridHalf, v.gridHalf})
      for (double gz : {-v.gridHalf, v.gridHalf}) farthest = std::max(farthest, Dot(Vec3{gx, 0, gz} - eye, forward));
    double nearPlane = std::max(1.0, nearest * 0.25);
    double hfovDeg = 2.0 * std::atan(tanSide) * 180.0 / kPi;
    v.projection = Frustum(hfovDeg, aspect, nearPlane, std::max(nearPlane * 2.0, farthest * 1.05));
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
  for (auto* v : {&pB.thinLines, &pB.thickLines, &pB.triangles, &pB.closedTriangles, &pB.points}) v->clear();
  for (auto* c : {&pB.thinColours, &pB.thickColours, &pB.triangleColours, &pB.closedTriangleColours, &pB.pointColours})
    c->clear();
  AddGrid(pView, pB);
  Vec3 toLight{pView.toLight[0], pView.toLight[1], pView.toLight[2]};
  ForEachShownModel([&](FBModel& m, const FBMatrix& g) {
    if (m.GetMesh()) {
      AddMesh(m.GetMeshShared(), g, toLight, pB);
    } else if (m.Is(FBCamera::TypeInfo)) {
      AddPath(m, pB);
      if (&m != pView.camera) AddFrustum(static_cast<FBCamera&>(m), g, pView.frustumDepth, pB);
    } else {
      AddAxes(g, pB);
    }
  });

  glClearColor(palette::kBackground[0] / 255.0f, palette::kBackground[1] / 255.0f, palette::kBackground[2] / 255.0f,
               1.0f);
  glClearDepth(1.0);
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
  DrawArrays(GL_TRIANGLES, pB.triangles, pB.triangleColours);
  glEnable(GL_CULL_FACE);
  DrawArrays(GL_TRIANGLES, pB.closedTriangles, pB.closedTriangleColours);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The grid hides nothing: a line on or just under the ground stays whole
  // instead of fighting the grid for its pixels.
  glDepthMask(GL_FALSE);
  DrawArrays(GL_LINES, pB.thinLines, pB.thinColours);
  glDepthMask(GL_TRUE);
  glLineWidth(2.0f);
  DrawArrays(GL_LINES, pB.thickLines, pB.thickColours);
  glPointSize(kPathKeySize);
  DrawArrays(GL_POINTS, pB.points, pB.pointColours);

  glPointSize(1.0f);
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
