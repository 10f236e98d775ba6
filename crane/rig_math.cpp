/*
 * Does the vector, plane and rigid-matrix arithmetic behind the rig, as free functions that keep
 * no state. Degenerate input raises no error: Normalize turns a zero-length vector into NaN, which
 * then flows through the rotation, plane and Orthogonalize results built on it. RotationXYZ and
 * EulerXYZ are a pair, so a change to the angle order or signs in one must be matched in the
 * other.
 */
#include "rig_math.h"

#include <cmath>

namespace rig {

namespace {
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
}

double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

double Distance(Vec3 a, Vec3 b) { return Length(a - b); }

Vec3 Normalize(Vec3 a) {
    double l = Length(a);
    if (l == 0.0) return {NAN, NAN, NAN};
    return a * (1.0 / l);
}

// Neither vector needs unit length, and atan2 stays accurate near 0 and pi, where an arc cosine
// loses digits. A zero vector gives 0, not NaN.
double AngleRadians(Vec3 u, Vec3 v) { return std::atan2(Length(Cross(u, v)), Dot(u, v)); }

// Rodrigues' formula on p relative to a: (1, 0, 0) turned pi / 2 about the axis from the origin to
// (0, 0, 1) lands on (0, 1, 0). If a equals b there is no axis and the result is NaN.
Vec3 RotateAboutAxis(Vec3 p, Vec3 a, Vec3 b, double radians) {
    Vec3 u = Normalize(b - a);
    Vec3 v = p - a;
    double c = std::cos(radians), s = std::sin(radians);
    return a + v * c + Cross(u, v) * s + u * (Dot(u, v) * (1.0 - c));
}

// Swapping p1 and p2 flips the normal; three points on one line give a NaN plane.
Plane PlaneThrough(Vec3 p0, Vec3 p1, Vec3 p2) {
    Plane plane;
    plane.normal = Normalize(Cross(p2 - p0, p1 - p0));
    plane.offset = -Dot(plane.normal, p0);
    return plane;
}

Vec3 Project(const Plane& plane, Vec3 p) { return p - plane.normal * (Dot(plane.normal, p) + plane.offset); }

Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, col);
            r(row, col) = sum;
        }
    return r;
}

// Takes p as having w = 1 and ignores the bottom row, so there is no perspective divide.
Vec3 TransformPoint(const Mat4& m, Vec3 p) {
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
            m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
            m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

Vec3 Translation(const Mat4& m) { return {m(0, 3), m(1, 3), m(2, 3)}; }

void SetTranslation(Mat4& m, Vec3 t) {
    m(0, 3) = t.x;
    m(1, 3) = t.y;
    m(2, 3) = t.z;
}

Mat4 RotationXYZ(Vec3 degrees) {
    double cx = std::cos(degrees.x * kRadiansPerDegree), sx = std::sin(degrees.x * kRadiansPerDegree);
    double cy = std::cos(degrees.y * kRadiansPerDegree), sy = std::sin(degrees.y * kRadiansPerDegree);
    double cz = std::cos(degrees.z * kRadiansPerDegree), sz = std::sin(degrees.z * kRadiansPerDegree);
    Mat4 r;
    r(0, 0) = cy * cz;
    r(0, 1) = sx * sy * cz - cx * sz;
    r(0, 2) = cx * sy * cz + sx * sz;
    r(1, 0) = cy * sz;
    r(1, 1) = sx * sy * sz + cx * cz;
    r(1, 2) = cx * sy * sz - sx * cz;
    r(2, 0) = -sy;
    r(2, 1) = sx * cy;
    r(2, 2) = cx * cy;
    return r;
}

Mat4 TranslationRotation(Vec3 translation, Vec3 degrees) {
    Mat4 r = RotationXYZ(degrees);
    SetTranslation(r, translation);
    return r;
}

Vec3 EulerXYZ(const Mat4& m) {
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    double sy = -m(2, 0);
    // Rounding can leave the element just beyond 1, where asin would return NaN.
    if (sy > 1.0) sy = 1.0;
    if (sy < -1.0) sy = -1.0;
    Vec3 r;
    r.y = std::asin(sy) * kDegrees;
    if (std::fabs(sy) < 1.0 - 1e-12) {
        r.x = std::atan2(m(2, 1), m(2, 2)) * kDegrees;
        r.z = std::atan2(m(1, 0), m(0, 0)) * kDegrees;
    } else {
        // With Y at 90 or -90, X and Z turn about the same axis, so X takes the whole turn: (30,
        // 90, 10) comes back as (20, 90, 0).
        r.x = std::atan2(-m(1, 2), m(1, 1)) * kDegrees;
        r.z = 0.0;
    }
    return r;
}

void Orthogonalize(Mat4& m) {
    Vec3 c0{m(0, 0), m(1, 0), m(2, 0)}, c1{m(0, 1), m(1, 1), m(2, 1)}, c2{m(0, 2), m(1, 2), m(2, 2)};
    c0 = Normalize(c0);
    // Needs c0 already at unit length, or the projection removes the wrong amount.
    c1 = Normalize(c1 - c0 * Dot(c0, c1));
    c2 = Normalize(c2 - c0 * Dot(c0, c2) - c1 * Dot(c1, c2));
    const Vec3 cols[3] = {c0, c1, c2};
    for (int c = 0; c < 3; ++c) {
        m(0, c) = cols[c].x;
        m(1, c) = cols[c].y;
        m(2, c) = cols[c].z;
    }
}

Mat4 RigidInverse(const Mat4& m) {
    Mat4 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r(row, col) = m(col, row);
    Vec3 t = Translation(m);
    // Uses the transposed rotation already in r: the inverse translation is -(R^T * t).
    SetTranslation(r,
                   {-(r(0, 0) * t.x + r(0, 1) * t.y + r(0, 2) * t.z), -(r(1, 0) * t.x + r(1, 1) * t.y + r(1, 2) * t.z),
                    -(r(2, 0) * t.x + r(2, 1) * t.y + r(2, 2) * t.z)});
    return r;
}

}  // namespace rig
