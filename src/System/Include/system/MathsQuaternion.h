// Rotation quaternion of the maths layer: vector part in lanes 0..2, real part in lane 3, one
// quadword. The Hamilton product composes like matrices: (a * b) rotates by b first, then a.
// Include "system/Maths.h" rather than this file.
#pragma once

#include <cmath>
#include <concepts>

#include "system/MathsVector.h"

class MAm3;
class MAm4;

class alignas(16) MAq {
public:
    float m_Quaternion[4];

    MAq() : m_Quaternion{0.0f, 0.0f, 0.0f, 1.0f} {} // the identity rotation
    MAq(float x, float y, float z, float w) : m_Quaternion{x, y, z, w} {}
    // Rotation by angle radians about a unit axis.
    MAq(const MAv3& axis, float angle) { initFromVector(axis, angle); }
    explicit MAq(const MAm3& m);
    explicit MAq(const MAm4& m); // rotation part
    // A compressed unit quaternion: the vector part in signed 1.15 fixed point (value / 32768),
    // the real part the non-negative root that makes the length 1.
    template <class T>
        requires std::same_as<T, s16>
    MAq(T x, T y, T z) {
        const float k = 1.0f / 32768.0f;
        float fx = float(x) * k, fy = float(y) * k, fz = float(z) * k;
        float ww = 1.0f - (fx * fx + fy * fy + fz * fz);
        m_Quaternion[0] = fx;
        m_Quaternion[1] = fy;
        m_Quaternion[2] = fz;
        m_Quaternion[3] = ww > 0.0f ? std::sqrt(ww) : 0.0f;
    }

    float& operator[](int i) { return m_Quaternion[i]; }
    float operator[](int i) const { return m_Quaternion[i]; }

    void initFromVector(const MAv3& axis, float angle) {
        float s = std::sin(angle * 0.5f);
        m_Quaternion[0] = axis.m_Vector[0] * s;
        m_Quaternion[1] = axis.m_Vector[1] * s;
        m_Quaternion[2] = axis.m_Vector[2] * s;
        m_Quaternion[3] = std::cos(angle * 0.5f);
    }
    void setId() { *this = MAq(); }
    void setVector(const MAv3& v) { m_Quaternion[0] = v.m_Vector[0]; m_Quaternion[1] = v.m_Vector[1]; m_Quaternion[2] = v.m_Vector[2]; }
    void setReal(float w) { m_Quaternion[3] = w; }
    MAv3 getVector() const { return {m_Quaternion[0], m_Quaternion[1], m_Quaternion[2]}; }
    float getReal() const { return m_Quaternion[3]; }

    MAq getConjugate() const { return {-m_Quaternion[0], -m_Quaternion[1], -m_Quaternion[2], m_Quaternion[3]}; }
    // Four-lane dot product.
    float dot(const MAq& q) const {
        return m_Quaternion[0] * q.m_Quaternion[0] + m_Quaternion[1] * q.m_Quaternion[1] + m_Quaternion[2] * q.m_Quaternion[2] +
               m_Quaternion[3] * q.m_Quaternion[3];
    }
    float normSquared() const { return dot(*this); }
    // Unit copy; a zero quaternion stays zero instead of becoming NaN.
    MAq getNormal() const {
        float sq = normSquared();
        return sq > 0.0f ? *this * (1.0f / std::sqrt(sq)) : *this;
    }
    bool isUnit(float eps = 1e-4f) const { return std::fabs(normSquared() - 1.0f) <= eps; }
    bool approxEqual(const MAq& q, float eps = 1e-5f) const {
        for (int i = 0; i < 4; ++i)
            if (!maApproxEqual(m_Quaternion[i], q.m_Quaternion[i], eps)) return false;
        return true;
    }

    MAq operator+(const MAq& q) const {
        return {m_Quaternion[0] + q.m_Quaternion[0], m_Quaternion[1] + q.m_Quaternion[1], m_Quaternion[2] + q.m_Quaternion[2],
                m_Quaternion[3] + q.m_Quaternion[3]};
    }
    MAq& operator+=(const MAq& q) { return *this = *this + q; }
    MAq operator*(float f) const { return {m_Quaternion[0] * f, m_Quaternion[1] * f, m_Quaternion[2] * f, m_Quaternion[3] * f}; }
    MAq& operator*=(float f) { return *this = *this * f; }
    // Hamilton product.
    MAq operator*(const MAq& q) const {
        const float* a = m_Quaternion;
        const float* b = q.m_Quaternion;
        return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2],
                a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0],
                a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    }
    MAq& operator*=(const MAq& q) { return *this = *this * q; }
    MAq& operator=(const MAm3& m);

    // this + t (q - this), not normalised.
    MAq lerp(const MAq& q, float t) const {
        return {m_Quaternion[0] + t * (q.m_Quaternion[0] - m_Quaternion[0]), m_Quaternion[1] + t * (q.m_Quaternion[1] - m_Quaternion[1]),
                m_Quaternion[2] + t * (q.m_Quaternion[2] - m_Quaternion[2]), m_Quaternion[3] + t * (q.m_Quaternion[3] - m_Quaternion[3])};
    }
    // Shortest-arc interpolation between unit quaternions; near-parallel pairs fall back to a
    // normalised lerp, where the spherical weights lose precision.
    MAq slerp(const MAq& q, float t) const;
};
static_assert(sizeof(MAq) == 16 && alignof(MAq) == 16);

inline MAq operator*(float f, const MAq& q) { return q * f; }

// v' = v + 2w (u x v) + 2 u x (u x v), with u the vector part.
inline MAv3& MAv3::rotate(const MAq& q) {
    MAv3 u = q.getVector();
    MAv3 t = u.cross(*this) * 2.0f;
    *this = *this + t * q.m_Quaternion[3] + u.cross(t);
    return *this;
}
