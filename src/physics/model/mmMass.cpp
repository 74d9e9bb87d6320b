/*
 * Weighs solids by sharing one total mass among the enabled primitives in proportion to volume,
 * then summing their inertia about the model's origin. Dimensions are stored as half sizes, and
 * the volume and inertia formulas depend on that. Overlapping solids are counted in full, each on
 * its own.
 */
#include "physics/model/mmMass.h"

#include <cmath>

#include "physics/model/mmBuilder.h"

void mmSetSolidDimensions(PHprimitive* p, int type, float a, float b, float c)
{
    switch (type) {
    case MM_BOX: p->dimensions = MAv3(a * 0.5f, b * 0.5f, c * 0.5f); break;
    case MM_CYLINDER: p->dimensions = MAv3(a, b * 0.5f, 0.0f); break;
    default: p->dimensions = MAv3(a, 0.0f, 0.0f); break;
    }
}

float mmPrimitiveVolume(const PHprimitive* p)
{
    const MAv3& d = p->dimensions;
    switch (mmPrimitiveType(p)) {
    // The factor 8 undoes the three halvings: a box given as 2 x 4 x 6 is stored as 1, 2, 3 and
    // yields 8 x 6 = 48.
    case MM_BOX: return 8.0f * d[0] * d[1] * d[2];
    case MM_SPHERE: return 4.18879032f * d[0] * d[0] * d[0];
    case MM_CYLINDER: return 3.14159265f * d[0] * d[0] * 2.0f * d[1];
    default: return 0.0f;
    }
}

void mmPrimitiveAddInertia(const PHprimitive* p, float m, float t[3][3])
{
    const MAv3& d = p->dimensions;
    MAv3 own(0.0f, 0.0f, 0.0f);
    switch (mmPrimitiveType(p)) {
    case MM_BOX:
        // Dividing by 3 suits half sizes; with full sizes the same moment would divide by 12.
        own = MAv3(m * (d[1] * d[1] + d[2] * d[2]) / 3.0f, m * (d[0] * d[0] + d[2] * d[2]) / 3.0f,
                   m * (d[0] * d[0] + d[1] * d[1]) / 3.0f);
        break;
    case MM_SPHERE: own = MAv3(0.4f * m * d[0] * d[0], 0.4f * m * d[0] * d[0], 0.4f * m * d[0] * d[0]); break;
    case MM_CYLINDER: mmMakeCylinderTensor(&own, m, d[0], 2.0f * d[1]); break;
    default: break;
    }
    const MAv3 c(p->transform[3]);
    const MAv3 axes[3] = {MAv3(p->transform[0]), MAv3(p->transform[1]), MAv3(p->transform[2])};
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) {
            float v = 0.0f;
            for (int k = 0; k < 3; ++k)
                v += own[k] * axes[k][r] * axes[k][s];
            // The parallel-axis term uses the centre's offset from the model origin, so a solid
            // centred there adds only its own moments.
            v += m * ((r == s ? c.dot(c) : 0.0f) - c[r] * c[s]);
            t[r][s] += v;
        }
}

bool mmModelMassTensor(PHcollisionModel* model, float mass, MAv3* tensor)
{
    const int n = model ? phCMGetCount(model) : 0;
    return n > 0 && mmPrimitivesMassTensor(phCMGetPrimitive(model, 0), n, mass, tensor);
}

bool mmPrimitivesMassTensor(const PHprimitive* primitives, int n, float mass, MAv3* tensor)
{
    // Written as a negated comparison so that a NaN mass is refused too.
    if (!primitives || !(mass > 0.0f) || !std::isfinite(mass))
        return false;
    float volume = 0.0f;
    for (int i = 0; i < n; ++i)
        if (!mmPrimitiveDisabled(&primitives[i]))
            volume += mmPrimitiveVolume(&primitives[i]);
    if (!(volume > 0.0f) || !std::isfinite(volume))
        return false;
    float t[3][3] = {};
    for (int i = 0; i < n; ++i)
        if (!mmPrimitiveDisabled(&primitives[i]))
            mmPrimitiveAddInertia(&primitives[i], mass * (mmPrimitiveVolume(&primitives[i]) / volume), t);
    // Products of inertia are dropped here; only the diagonal is checked and returned.
    const MAv3 diagonal(t[0][0], t[1][1], t[2][2]);
    for (int k = 0; k < 3; ++k)
        if (!(diagonal[k] > 0.0f) || !std::isfinite(diagonal[k]))
            return false;
    *tensor = diagonal;
    return true;
}
