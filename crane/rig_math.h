// Small fixed-size geometry for the crane rig, in double precision. Matrices
// act on column vectors and are stored column by column (element (r, c) at
// c * 4 + r, translation at 12, 13, 14), the host's own layout, so a host
// matrix converts by copying its sixteen values. Angles are in degrees unless
// a name says radians.
#pragma once

namespace rig {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

struct Mat4 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double& operator()(int row, int col) { return m[col * 4 + row]; }
    double operator()(int row, int col) const { return m[col * 4 + row]; }
};
static_assert(sizeof(Mat4) == 16 * sizeof(double), "Mat4 is copied to and from host matrices");

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
double Length(Vec3 a);
double Distance(Vec3 a, Vec3 b);
// A zero vector gives NaN components, which the solve reads as "skip".
Vec3 Normalize(Vec3 a);

// atan2(|u x v|, u . v), radians in 0..pi.
double AngleRadians(Vec3 u, Vec3 v);

// Right-handed rotation of `p` by `radians` about the axis through `a` towards `b`.
Vec3 RotateAboutAxis(Vec3 p, Vec3 a, Vec3 b, double radians);

struct Plane {
    Vec3 normal;
    double offset = 0;  // -normal . (a point on the plane)
};
// Normal normalise((p2 - p0) x (p1 - p0)).
Plane PlaneThrough(Vec3 p0, Vec3 p1, Vec3 p2);
Vec3 Project(const Plane& plane, Vec3 p);

Mat4 Multiply(const Mat4& a, const Mat4& b);  // b applies first
Vec3 TransformPoint(const Mat4& m, Vec3 p);
Vec3 Translation(const Mat4& m);
void SetTranslation(Mat4& m, Vec3 t);
// Euler angles applied X first, then Y, then Z: Rz * Ry * Rx.
Mat4 RotationXYZ(Vec3 degrees);
// T * Rz * Ry * Rx.
Mat4 TranslationRotation(Vec3 translation, Vec3 degrees);
// The angles RotationXYZ would need, each in (-180, 180]; Z is 0 at gimbal lock.
Vec3 EulerXYZ(const Mat4& m);
// Gram-Schmidt on the 3x3 part starting from the first column; translation kept.
void Orthogonalize(Mat4& m);
// Inverse of a matrix whose 3x3 part is orthonormal.
Mat4 RigidInverse(const Mat4& m);

}  // namespace rig
