// Vector types of the maths layer: MAv3 and MAv4 live in one 16-byte quadword each, so whole
// vectors move with one load or store; MAv3packed, Vector3_32 and CPlane are the 12/16-byte
// forms used inside stored records. Include "system/Maths.h" rather than this file.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>

#include "system/Types.h"

typedef float MAreal;
typedef uint32_t MAuint;

class MAv3;
class MAv4;
class MAq;
class MAm4;

// Relative-and-absolute tolerance shared by every approxEqual: differences below eps count as
// equal near zero, and below eps times the magnitude for large coordinates.
inline bool maApproxEqual(float a, float b, float eps) {
    float scale = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    if (scale < 1.0f) scale = 1.0f;
    return std::fabs(a - b) <= eps * scale;
}

// The plane holds the points p with a*p.x + b*p.y + c*p.z = d.
struct CPlane {
    float a, b, c, d;
};
static_assert(sizeof(CPlane) == 16);

// Three floats without a fourth lane, for stored formats and tables.
class MAv3packed {
public:
    MAreal x, y, z;

    MAv3packed() = default;
    MAv3packed(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
    explicit MAv3packed(const MAv3& v);

    MAv3packed operator+(const MAv3packed& v) const { return {x + v.x, y + v.y, z + v.z}; }
    MAv3packed operator-(const MAv3packed& v) const { return {x - v.x, y - v.y, z - v.z}; }
    MAv3packed operator-() const { return {-x, -y, -z}; }
    MAv3packed operator*(float f) const { return {x * f, y * f, z * f}; }
    MAv3packed operator/(float f) const { return {x / f, y / f, z / f}; }
    MAv3packed& operator+=(const MAv3packed& v) { x += v.x; y += v.y; z += v.z; return *this; }
    MAv3packed& operator-=(const MAv3packed& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    MAv3packed& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    MAv3packed& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }
    bool operator==(const MAv3packed& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const MAv3packed& v) const { return !(*this == v); }
};
static_assert(sizeof(MAv3packed) == 12);

// A packed vertex position: the same three floats by index or by name.
union Vector3_32 {
    float element[3];
    __extension__ struct { // named components share the storage of element[]
        float x, y, z;
    };

    Vector3_32() = default;
    Vector3_32(float fx, float fy, float fz) : element{fx, fy, fz} {}

    Vector3_32& operator+=(const MAv3& v);
    Vector3_32& operator+=(const MAv4& v);
};
static_assert(sizeof(Vector3_32) == 12);

// x, y, z in lanes 0..2. Lane 3 is not part of the value; everything that builds an MAv3 from
// three numbers writes 0 there, so a direction copied into an MAv4 is a true direction (w = 0).
class alignas(16) MAv3 {
public:
    float m_Vector[4];

    MAv3() = default; // contents undefined, as for every vector and matrix
    MAv3(float x, float y, float z) : m_Vector{x, y, z, 0.0f} {}
    // Integer coordinates converted as they are. Constrained so that MAv3(0, 0, 0) with int
    // literals still picks the float constructor instead of being ambiguous.
    template <class T>
        requires std::same_as<T, s16>
    MAv3(T x, T y, T z) : m_Vector{float(x), float(y), float(z), 0.0f} {}
    MAv3(const MAv4& v); // drops w
    MAv3(const MAv3packed& p) : m_Vector{p.x, p.y, p.z, 0.0f} {}

    float& operator[](int i) { return m_Vector[i]; }
    float operator[](int i) const { return m_Vector[i]; }
    float x() const { return m_Vector[0]; }
    float y() const { return m_Vector[1]; }
    float z() const { return m_Vector[2]; }

    void setZero() { m_Vector[0] = m_Vector[1] = m_Vector[2] = m_Vector[3] = 0.0f; }
    void Set(float x, float y, float z) { m_Vector[0] = x; m_Vector[1] = y; m_Vector[2] = z; m_Vector[3] = 0.0f; }
    void SetX(float x) { m_Vector[0] = x; }
    void SetY(float y) { m_Vector[1] = y; }
    void SetZ(float z) { m_Vector[2] = z; }

    MAv3 operator+(const MAv3& v) const { return {m_Vector[0] + v.m_Vector[0], m_Vector[1] + v.m_Vector[1], m_Vector[2] + v.m_Vector[2]}; }
    MAv3 operator-(const MAv3& v) const { return {m_Vector[0] - v.m_Vector[0], m_Vector[1] - v.m_Vector[1], m_Vector[2] - v.m_Vector[2]}; }
    MAv3 operator-() const { return {-m_Vector[0], -m_Vector[1], -m_Vector[2]}; }
    MAv3 operator*(float f) const { return {m_Vector[0] * f, m_Vector[1] * f, m_Vector[2] * f}; }
    MAv3 operator/(float f) const { return {m_Vector[0] / f, m_Vector[1] / f, m_Vector[2] / f}; }
    // Component-wise product.
    MAv3 operator*(const MAv3& v) const { return {m_Vector[0] * v.m_Vector[0], m_Vector[1] * v.m_Vector[1], m_Vector[2] * v.m_Vector[2]}; }
    MAv3& operator+=(const MAv3& v) { return *this = *this + v; }
    MAv3& operator-=(const MAv3& v) { return *this = *this - v; }
    MAv3& operator*=(float f) { return *this = *this * f; }
    MAv3& operator/=(float f) { return *this = *this / f; }
    // Transforms this as a point (w = 1).
    MAv3& operator*=(const MAm4& m);

    float dot(const MAv3& v) const { return m_Vector[0] * v.m_Vector[0] + m_Vector[1] * v.m_Vector[1] + m_Vector[2] * v.m_Vector[2]; }
    float DotProduct(const MAv3& v) const { return dot(v); }
    float DotProduct(const CPlane& p) const { return p.a * m_Vector[0] + p.b * m_Vector[1] + p.c * m_Vector[2]; }
    // this x v (right-handed).
    MAv3 cross(const MAv3& v) const {
        return {m_Vector[1] * v.m_Vector[2] - m_Vector[2] * v.m_Vector[1],
                m_Vector[2] * v.m_Vector[0] - m_Vector[0] * v.m_Vector[2],
                m_Vector[0] * v.m_Vector[1] - m_Vector[1] * v.m_Vector[0]};
    }
    MAv3 CrossProduct(const MAv3& v) const { return cross(v); }
    float MagnitudeSqr() const { return dot(*this); }
    float length() const { return std::sqrt(MagnitudeSqr()); }
    float Magnitude() const { return length(); }

    // Scales this to unit length. A zero vector stays zero instead of becoming NaN.
    MAv3& Normalize() {
        float sq = MagnitudeSqr();
        if (sq > 0.0f) *this *= 1.0f / std::sqrt(sq);
        return *this;
    }
    // Makes this the unit vector along v (zero stays zero).
    MAv3& getNormal(const MAv3& v) { *this = v; return Normalize(); }
    // The unit vector along this; this is unchanged.
    MAv3 getNormal() const { MAv3 n = *this; return n.Normalize(); }
    // this + t (v - this).
    MAv3 lerp(const MAv3& v, float t) const { return *this + (v - *this) * t; }
    // Rotates this in place by a unit quaternion.
    MAv3& rotate(const MAq& q);

    bool isZero() const { return m_Vector[0] == 0.0f && m_Vector[1] == 0.0f && m_Vector[2] == 0.0f; }
    bool isValid() const { return std::isfinite(m_Vector[0]) && std::isfinite(m_Vector[1]) && std::isfinite(m_Vector[2]); }
    bool approxEqual(const MAv3& v, float eps = 1e-5f) const {
        return maApproxEqual(m_Vector[0], v.m_Vector[0], eps) && maApproxEqual(m_Vector[1], v.m_Vector[1], eps) &&
               maApproxEqual(m_Vector[2], v.m_Vector[2], eps);
    }
};
static_assert(sizeof(MAv3) == 16 && alignof(MAv3) == 16);

inline MAv3 operator*(float f, const MAv3& v) { return v * f; }

// x, y, z, w in lanes 0..3: w = 1 for points, 0 for directions.
class alignas(16) MAv4 {
public:
    float m_Vector[4];

    MAv4() = default; // contents undefined
    MAv4(float x, float y, float z, float w) : m_Vector{x, y, z, w} {}
    // A direction: w = 0 (setW1 makes it a point).
    MAv4(const MAv3& v) : m_Vector{v.m_Vector[0], v.m_Vector[1], v.m_Vector[2], 0.0f} {}

    float& operator[](int i) { return m_Vector[i]; }
    float operator[](int i) const { return m_Vector[i]; }
    float x() const { return m_Vector[0]; }
    float y() const { return m_Vector[1]; }
    float z() const { return m_Vector[2]; }
    float w() const { return m_Vector[3]; }

    void setW0() { m_Vector[3] = 0.0f; }
    void setW1() { m_Vector[3] = 1.0f; }
    void setW(float w) { m_Vector[3] = w; }
    void setZero() { m_Vector[0] = m_Vector[1] = m_Vector[2] = m_Vector[3] = 0.0f; }

    MAv4 operator+(const MAv4& v) const {
        return {m_Vector[0] + v.m_Vector[0], m_Vector[1] + v.m_Vector[1], m_Vector[2] + v.m_Vector[2], m_Vector[3] + v.m_Vector[3]};
    }
    MAv4 operator-(const MAv4& v) const {
        return {m_Vector[0] - v.m_Vector[0], m_Vector[1] - v.m_Vector[1], m_Vector[2] - v.m_Vector[2], m_Vector[3] - v.m_Vector[3]};
    }
    MAv4 operator-() const { return {-m_Vector[0], -m_Vector[1], -m_Vector[2], -m_Vector[3]}; }
    MAv4 operator*(float f) const { return {m_Vector[0] * f, m_Vector[1] * f, m_Vector[2] * f, m_Vector[3] * f}; }
    MAv4 operator/(float f) const { return {m_Vector[0] / f, m_Vector[1] / f, m_Vector[2] / f, m_Vector[3] / f}; }
    // Component-wise product.
    MAv4 operator*(const MAv4& v) const {
        return {m_Vector[0] * v.m_Vector[0], m_Vector[1] * v.m_Vector[1], m_Vector[2] * v.m_Vector[2], m_Vector[3] * v.m_Vector[3]};
    }
    MAv4& operator+=(const MAv4& v) { return *this = *this + v; }
    MAv4& operator-=(const MAv4& v) { return *this = *this - v; }
    MAv4& operator*=(float f) { return *this = *this * f; }
    MAv4& operator/=(float f) { return *this = *this / f; }
    MAv4& operator*=(const MAv4& v) { return *this = *this * v; }

    // All four lanes.
    float dot(const MAv4& v) const {
        return m_Vector[0] * v.m_Vector[0] + m_Vector[1] * v.m_Vector[1] + m_Vector[2] * v.m_Vector[2] + m_Vector[3] * v.m_Vector[3];
    }
    MAv4 lerp(const MAv4& v, float t) const { return *this + (v - *this) * t; }
    // The lanes rotated towards x by n places, as the vector unit's lane-rotate move does:
    // shiftLeft(1) of (x, y, z, w) is (y, z, w, x). n is taken modulo 4 (negative n rotates right).
    MAv4 shiftLeft(int n) const {
        MAv4 r;
        for (int i = 0; i < 4; ++i) r.m_Vector[i] = m_Vector[(i + (n & 3)) & 3];
        return r;
    }
    bool approxEqual(const MAv4& v, float eps = 1e-5f) const {
        for (int i = 0; i < 4; ++i)
            if (!maApproxEqual(m_Vector[i], v.m_Vector[i], eps)) return false;
        return true;
    }
};
static_assert(sizeof(MAv4) == 16 && alignof(MAv4) == 16);

inline MAv4 operator*(float f, const MAv4& v) { return v * f; }

inline MAv3::MAv3(const MAv4& v) : m_Vector{v.m_Vector[0], v.m_Vector[1], v.m_Vector[2], 0.0f} {}
inline MAv3packed::MAv3packed(const MAv3& v) : x(v.m_Vector[0]), y(v.m_Vector[1]), z(v.m_Vector[2]) {}

inline Vector3_32& Vector3_32::operator+=(const MAv3& v) {
    element[0] += v.m_Vector[0];
    element[1] += v.m_Vector[1];
    element[2] += v.m_Vector[2];
    return *this;
}
inline Vector3_32& Vector3_32::operator+=(const MAv4& v) {
    element[0] += v.m_Vector[0];
    element[1] += v.m_Vector[1];
    element[2] += v.m_Vector[2];
    return *this;
}
