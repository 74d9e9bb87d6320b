// A bounding sphere of a placed model, with the box of the vertices it was built from, and the
// five planes (near, then the four sides) it is tested against. The level's tree and the
// renderer's visibility tests share both records.
#pragma once

#include "system/Maths.h"

struct Frustrum {
    MAv4 plane_m[5]; // near, then the four sides
};

struct BoundingSphere {
    float position_m[3];
    float radius_m;
    MAv3 m_minPosition;
    MAv3 m_maxPosition;

    void initialise(const MAv4& centre, float radius);
    void StartInitialisationFromVertices(const MAv3& v);
    void AddInitialisationVertex(const MAv3& v);
    void EndInitialisationFromVertices();
    MAv4 worldPosition_m(const MAm4& m, float scale) const;
    static bool isBehind_m(const MAv4& centre, float radius, const MAv4& plane);
    bool isIntersecting(const MAm4& m, const MAv4& scale, const Frustrum& frustum) const;
    float measure(const MAv4& worldCentre, float scale) const;
    float measureEnvMap() const { return 0.0f; }
};
static_assert(sizeof(BoundingSphere) == 48);
