// Matrices of the maths layer. Vectors are columns and matrices are stored by column, so
// M*p = col0*x + col1*y + col2*z (+ col3*w); A*B applies B first. MAm4 col3 is the translation.
// Constructors from loose floats take them in storage order, column after column.
#pragma once

#include <cmath>
#include <cstdio>

#include "system/MathsQuaternion.h"
#include "system/MathsVector.h"

class alignas(16) MAm3 {
public:
    struct _m_Matrix {
        MAv3 col[3];
    } m_Matrix;

    MAm3() = default; // contents undefined
    MAm3(float c0x, float c0y, float c0z, float c1x, float c1y, float c1z, float c2x, float c2y, float c2z)
        : m_Matrix{{MAv3(c0x, c0y, c0z), MAv3(c1x, c1y, c1z), MAv3(c2x, c2y, c2z)}} {}
    explicit MAm3(const MAm4& m); // rotation part
    explicit MAm3(const MAq& q) { *this = q; }

    MAv3& operator[](int i) { return m_Matrix.col[i]; }
    const MAv3& operator[](int i) const { return m_Matrix.col[i]; }

    void setColumns(const MAv3& c0, const MAv3& c1, const MAv3& c2) {
        m_Matrix.col[0] = c0;
        m_Matrix.col[1] = c1;
        m_Matrix.col[2] = c2;
    }
    void setId() { setColumns(MAv3(1.0f, 0.0f, 0.0f), MAv3(0.0f, 1.0f, 0.0f), MAv3(0.0f, 0.0f, 1.0f)); }
    void setZero() { m_Matrix.col[0].setZero(); m_Matrix.col[1].setZero(); m_Matrix.col[2].setZero(); }
    // Right-handed rotation about +Y.
    void setYRotation(float a) {
        float c = std::cos(a), s = std::sin(a);
        setColumns(MAv3(c, 0.0f, -s), MAv3(0.0f, 1.0f, 0.0f), MAv3(s, 0.0f, c));
    }
    MAm3& operator=(const MAq& q);

    bool isOrthonormal(float eps = 1e-4f) const {
        const MAv3* c = m_Matrix.col;
        return std::fabs(c[0].dot(c[0]) - 1.0f) <= eps && std::fabs(c[1].dot(c[1]) - 1.0f) <= eps &&
               std::fabs(c[2].dot(c[2]) - 1.0f) <= eps && std::fabs(c[0].dot(c[1])) <= eps && std::fabs(c[0].dot(c[2])) <= eps &&
               std::fabs(c[1].dot(c[2])) <= eps;
    }
    bool approxEqual(const MAm3& m, float eps = 1e-5f) const {
        return m_Matrix.col[0].approxEqual(m.m_Matrix.col[0], eps) && m_Matrix.col[1].approxEqual(m.m_Matrix.col[1], eps) &&
               m_Matrix.col[2].approxEqual(m.m_Matrix.col[2], eps);
    }
    MAm3 getTranspose() const {
        const MAv3* c = m_Matrix.col;
        return {c[0][0], c[1][0], c[2][0], c[0][1], c[1][1], c[2][1], c[0][2], c[1][2], c[2][2]};
    }
    float determinant() const { return m_Matrix.col[0].dot(m_Matrix.col[1].cross(m_Matrix.col[2])); }
    // The rows of the inverse are the cross products of column pairs over the determinant. A
    // singular matrix has no inverse: the result is the zero matrix rather than infinities.
    MAm3 getInverse() const {
        const MAv3* c = m_Matrix.col;
        MAv3 r0 = c[1].cross(c[2]), r1 = c[2].cross(c[0]), r2 = c[0].cross(c[1]);
        float det = c[0].dot(r0);
        MAm3 inv;
        if (det == 0.0f) {
            inv.setZero();
            return inv;
        }
        float k = 1.0f / det;
        r0 *= k;
        r1 *= k;
        r2 *= k;
        inv.setColumns(r0, r1, r2);
        return inv.getTranspose();
    }
    // The row-vector product v^T * M, i.e. M^T * v: component i is col_i . v. For a rotation it
    // undoes the rotation without building the transpose.
    MAv3 multiplyRowV3(const MAv3& v) const { return {m_Matrix.col[0].dot(v), m_Matrix.col[1].dot(v), m_Matrix.col[2].dot(v)}; }
    // M * diag(v): column i scaled by component i of v (a scale applied before this matrix).
    MAm3 multiplyColumns(const MAv3& v) const {
        MAm3 r;
        r.setColumns(m_Matrix.col[0] * v[0], m_Matrix.col[1] * v[1], m_Matrix.col[2] * v[2]);
        return r;
    }
    // Makes this the cross-product matrix of v, so that (*this) * u == v.cross(u).
    MAm3& cross(const MAv3& v) {
        setColumns(MAv3(0.0f, v[2], -v[1]), MAv3(-v[2], 0.0f, v[0]), MAv3(v[1], -v[0], 0.0f));
        return *this;
    }

    MAv3 operator*(const MAv3& v) const { return m_Matrix.col[0] * v[0] + m_Matrix.col[1] * v[1] + m_Matrix.col[2] * v[2]; }
    MAm3 operator*(const MAm3& m) const {
        MAm3 r;
        r.setColumns(*this * m.m_Matrix.col[0], *this * m.m_Matrix.col[1], *this * m.m_Matrix.col[2]);
        return r;
    }
    MAm3 operator*(float f) const {
        MAm3 r;
        r.setColumns(m_Matrix.col[0] * f, m_Matrix.col[1] * f, m_Matrix.col[2] * f);
        return r;
    }
    MAm3 operator+(const MAm3& m) const {
        MAm3 r;
        r.setColumns(m_Matrix.col[0] + m.m_Matrix.col[0], m_Matrix.col[1] + m.m_Matrix.col[1], m_Matrix.col[2] + m.m_Matrix.col[2]);
        return r;
    }
    MAm3 operator-(const MAm3& m) const {
        MAm3 r;
        r.setColumns(m_Matrix.col[0] - m.m_Matrix.col[0], m_Matrix.col[1] - m.m_Matrix.col[1], m_Matrix.col[2] - m.m_Matrix.col[2]);
        return r;
    }
    MAm3& operator+=(const MAm3& m) { return *this = *this + m; }
};
static_assert(sizeof(MAm3) == 48 && alignof(MAm3) == 16);

class alignas(16) MAm4 {
public:
    struct _m_Matrix {
        MAv4 col[4];
    } m_Matrix;

    MAm4() = default; // contents undefined
    MAm4(float c0x, float c0y, float c0z, float c0w, float c1x, float c1y, float c1z, float c1w, float c2x, float c2y, float c2z,
         float c2w, float c3x, float c3y, float c3z, float c3w)
        : m_Matrix{{MAv4(c0x, c0y, c0z, c0w), MAv4(c1x, c1y, c1z, c1w), MAv4(c2x, c2y, c2z, c2w), MAv4(c3x, c3y, c3z, c3w)}} {}
    // Rotation columns from r (w = 0), col3 = t as given.
    MAm4(const MAm3& r, const MAv4& t) : m_Matrix{{MAv4(r.m_Matrix.col[0]), MAv4(r.m_Matrix.col[1]), MAv4(r.m_Matrix.col[2]), t}} {}
    // Rotation q followed by translation t.
    MAm4(const MAq& q, const MAv3& t) { initFromQandV3(q, t); }

    MAv4& operator[](int i) { return m_Matrix.col[i]; }
    const MAv4& operator[](int i) const { return m_Matrix.col[i]; }

    void setId() {
        m_Matrix.col[0] = MAv4(1.0f, 0.0f, 0.0f, 0.0f);
        m_Matrix.col[1] = MAv4(0.0f, 1.0f, 0.0f, 0.0f);
        m_Matrix.col[2] = MAv4(0.0f, 0.0f, 1.0f, 0.0f);
        m_Matrix.col[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    [[nodiscard]] static MAm4 CreateIdentity() {
        MAm4 m;
        m.setId();
        return m;
    }
    [[nodiscard]] static MAm4 CreateTranslation(float x, float y, float z) {
        MAm4 m;
        m.setId();
        m.m_Matrix.col[3] = MAv4(x, y, z, 1.0f);
        return m;
    }
    void setZero() { for (MAv4& c : m_Matrix.col) c.setZero(); }
    // Pure right-handed rotations about the world axes; the translation becomes zero.
    void setXRotation(float a) {
        float c = std::cos(a), s = std::sin(a);
        setId();
        m_Matrix.col[1] = MAv4(0.0f, c, s, 0.0f);
        m_Matrix.col[2] = MAv4(0.0f, -s, c, 0.0f);
    }
    void setYRotation(float a) {
        float c = std::cos(a), s = std::sin(a);
        setId();
        m_Matrix.col[0] = MAv4(c, 0.0f, -s, 0.0f);
        m_Matrix.col[2] = MAv4(s, 0.0f, c, 0.0f);
    }
    void setZRotation(float a) {
        float c = std::cos(a), s = std::sin(a);
        setId();
        m_Matrix.col[0] = MAv4(c, s, 0.0f, 0.0f);
        m_Matrix.col[1] = MAv4(-s, c, 0.0f, 0.0f);
    }

    bool rotationIsOrthonormal(float eps = 1e-4f) const { return MAm3(*this).isOrthonormal(eps); }
    bool approxEqual(const MAm4& m, float eps = 1e-5f) const {
        for (int i = 0; i < 4; ++i)
            if (!m_Matrix.col[i].approxEqual(m.m_Matrix.col[i], eps)) return false;
        return true;
    }

    MAv4 operator*(const MAv4& v) const {
        MAv4 r = m_Matrix.col[0] * v.m_Vector[0];
        r += m_Matrix.col[1] * v.m_Vector[1];
        r += m_Matrix.col[2] * v.m_Vector[2];
        r += m_Matrix.col[3] * v.m_Vector[3];
        return r;
    }
    // v as a point (w = 1).
    MAv3 operator*(const MAv3& v) const {
        MAv4 r = m_Matrix.col[0] * v.m_Vector[0];
        r += m_Matrix.col[1] * v.m_Vector[1];
        r += m_Matrix.col[2] * v.m_Vector[2];
        r += m_Matrix.col[3];
        return MAv3(r);
    }
    MAv3 multiplyRotateTranslateM4V3(const MAv3& v) const { return *this * v; }
    MAm4 operator*(const MAm4& m) const {
        MAm4 r;
        for (int i = 0; i < 4; ++i) r.m_Matrix.col[i] = *this * m.m_Matrix.col[i];
        return r;
    }
    MAm4& operator*=(const MAm4& m) { return *this = *this * m; }
    MAm4 operator*(float f) const {
        MAm4 r;
        for (int i = 0; i < 4; ++i) r.m_Matrix.col[i] = m_Matrix.col[i] * f;
        return r;
    }
    MAm4& operator*=(float f) { return *this = *this * f; }
    MAm4 operator+(const MAm4& m) const {
        MAm4 r;
        for (int i = 0; i < 4; ++i) r.m_Matrix.col[i] = m_Matrix.col[i] + m.m_Matrix.col[i];
        return r;
    }
    MAm4& operator+=(const MAm4& m) { return *this = *this + m; }
    // Rotation from q, translation zero.
    MAm4& operator=(const MAq& q) {
        initFromQandV3(q, MAv3(0.0f, 0.0f, 0.0f));
        return *this;
    }
    // Every element becomes f (m = 0.0f clears a matrix).
    MAm4& operator=(float f) {
        for (MAv4& c : m_Matrix.col) c = MAv4(f, f, f, f);
        return *this;
    }

    MAm4 getTranspose() const {
        MAm4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m_Matrix.col[i].m_Vector[j] = m_Matrix.col[j].m_Vector[i];
        return r;
    }
    // The 3x3 rotation part transposed; col3 and the w lanes are kept as they are.
    MAm4 getTransposeRotation() const {
        MAm4 r = *this;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m_Matrix.col[i].m_Vector[j] = m_Matrix.col[j].m_Vector[i];
        return r;
    }
    // Inverse of a rigid transform [R | t]: [R^T | -R^T t]. Wrong for scaled or sheared matrices.
    MAm4 invertRotateTranslate() const {
        const MAv4* c = m_Matrix.col;
        MAm4 r;
        r.m_Matrix.col[0] = MAv4(c[0][0], c[1][0], c[2][0], 0.0f);
        r.m_Matrix.col[1] = MAv4(c[0][1], c[1][1], c[2][1], 0.0f);
        r.m_Matrix.col[2] = MAv4(c[0][2], c[1][2], c[2][2], 0.0f);
        MAv3 t(c[3]);
        r.m_Matrix.col[3] = MAv4(-MAv3(c[0]).dot(t), -MAv3(c[1]).dot(t), -MAv3(c[2]).dot(t), 1.0f);
        return r;
    }
    // Rotation of the unit quaternion q, then translation t (w = 1).
    void initFromQandV3(const MAq& q, const MAv3& t) {
        MAm3 r(q);
        *this = MAm4(r, MAv4(t[0], t[1], t[2], 1.0f));
    }
    // As above for a quaternion of any non-zero length: the rotation it stands for, with col3 = v
    // as given. A zero quaternion gives the identity rotation.
    void initFromNonUnitQuaternionAndV4(const MAq& q, const MAv4& v) {
        MAq n = q.normSquared() > 0.0f ? q.getNormal() : MAq();
        *this = MAm4(MAm3(n), v);
    }

    // Writes the four rows, element r of each column on line r (diagnostics).
    void dump(std::FILE* out = stdout) const;
};
static_assert(sizeof(MAm4) == 64 && alignof(MAm4) == 16);

inline MAm3::MAm3(const MAm4& m) : m_Matrix{{MAv3(m.m_Matrix.col[0]), MAv3(m.m_Matrix.col[1]), MAv3(m.m_Matrix.col[2])}} {}

inline MAm3& MAm3::operator=(const MAq& q) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    m_Matrix.col[0] = MAv3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y));
    m_Matrix.col[1] = MAv3(2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x));
    m_Matrix.col[2] = MAv3(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y));
    return *this;
}

// Element (row r, column c) is m[c][r]. The largest of w, x, y, z is recovered first so the
// divisions stay well conditioned.
inline MAq& MAq::operator=(const MAm3& m) {
    auto e = [&m](int r, int c) { return m.m_Matrix.col[c][r]; };
    float trace = e(0, 0) + e(1, 1) + e(2, 2);
    float* q = m_Quaternion;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q[3] = 0.25f * s;
        q[0] = (e(2, 1) - e(1, 2)) / s;
        q[1] = (e(0, 2) - e(2, 0)) / s;
        q[2] = (e(1, 0) - e(0, 1)) / s;
    } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
        float s = std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2)) * 2.0f;
        q[3] = (e(2, 1) - e(1, 2)) / s;
        q[0] = 0.25f * s;
        q[1] = (e(0, 1) + e(1, 0)) / s;
        q[2] = (e(0, 2) + e(2, 0)) / s;
    } else if (e(1, 1) > e(2, 2)) {
        float s = std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2)) * 2.0f;
        q[3] = (e(0, 2) - e(2, 0)) / s;
        q[0] = (e(0, 1) + e(1, 0)) / s;
        q[1] = 0.25f * s;
        q[2] = (e(1, 2) + e(2, 1)) / s;
    } else {
        float s = std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1)) * 2.0f;
        q[3] = (e(1, 0) - e(0, 1)) / s;
        q[0] = (e(0, 2) + e(2, 0)) / s;
        q[1] = (e(1, 2) + e(2, 1)) / s;
        q[2] = 0.25f * s;
    }
    return *this;
}

inline MAq::MAq(const MAm3& m) { *this = m; }
inline MAq::MAq(const MAm4& m) { *this = MAm3(m); }

inline MAv3& MAv3::operator*=(const MAm4& m) { return *this = m * *this; }
