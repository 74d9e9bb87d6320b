/*
 * Derives the camera position, the projection and the frustum planes from a world-to-camera matrix
 * and a field of view in radians, then tests bounding spheres against such planes. The tests read
 * the frusta from renderer_m().frameData, entry 0 for culling and entry 1 for clipping, so these
 * must hold the frame's planes before any sphere is tested. Planes are in world space with unit
 * normals pointing inwards.
 */
#include "Renderer/Camera.h"

#include <cmath>

namespace {

constexpr float kFar = 8000.0f;

float dot3(const MAv4& a, const MAv4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A camera-space plane (inside: n . p + d > 0) carried into world space.
MAv4 toWorld(const MAm4& m, MAv4 plane) {
    // Putting p x M into n . p + d gives the world normal M n and the distance d + n . t, so no
    // inverse matrix is needed.
    MAv4 w;
    for (int i = 0; i < 3; ++i) w[i] = dot3(m[i], plane);
    w[3] = plane[3] + dot3(plane, m[3]);
    return w;
}

MAv4 sidePlane(float nx, float ny, float nz) {
    // Unit length makes distance() comparable with a radius; d is 0 because side planes pass
    // through the camera.
    float l = std::sqrt(nx * nx + ny * ny + nz * nz);
    return MAv4(nx / l, ny / l, nz / l, 0.0f);
}

float distance(const MAv4& plane, const MAv4& p) { return dot3(plane, p) + plane[3]; }

} // namespace

float getZNear() { return 0.314159f; }

MAv4 transformPoint(const MAm4& m, const MAv4& p) {
    MAv4 r;
    for (int j = 0; j < 4; ++j) r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
    return r;
}

MAv4 getCameraPosition(const MAm4* m) {
    const MAm4& w = *m;
    // Solves p x M = 0 using the transpose as the inverse, which holds only for a rotation without
    // scale.
    return MAv4(-dot3(w[0], w[3]), -dot3(w[1], w[3]), -dot3(w[2], w[3]), 1.0f);
}

void calculateCameraToScreen(MAm4* out, float fov, float aspect, int width, int height) {
    float s = (static_cast<float>(width) / 2.0f) / std::tan(fov / 2.0f);
    float n = getZNear();
    MAm4& m = *out;
    m[0] = MAv4(-s, 0.0f, 0.0f, 0.0f);
    m[1] = MAv4(0.0f, -(static_cast<float>(height) * aspect / static_cast<float>(width)) * s, 0.0f, 0.0f);
    // With the row below, depth after division by z runs from 524288 at the near plane to about
    // 0.5 at kFar.
    m[2] = MAv4(2048.0f, 2048.0f, (4000.0f - 524288.0f * n) / (kFar - n), 1.0f);
    m[3] = MAv4(0.0f, 0.0f, 524287.5f * kFar * n / (kFar - n), 0.0f);
}

void calculateFrustra(PrivateFrustrum& culling, PrivateFrustrum& clipping, const MAm4* m, float fov, float aspect) {
    float d = 256.0f / std::tan(fov / 2.0f);
    float n = getZNear();
    // The near plane must stay at index 0, where isClipped_renderer_fast reads closestZ.
    MAv4 nearPlane(0.0f, 0.0f, 1.0f, -n);
    float v = 256.0f / aspect;
    MAv4 cull[5] = {nearPlane, sidePlane(d, 0, 256), sidePlane(-d, 0, 256), sidePlane(0, d, v), sidePlane(0, -d, v)};
    // The clipping frustum is the GS coordinate range (2048 pixels each way from the centre);
    // vertically the projection's aspect applies as it does to the culling frustum, so nothing
    // inside it leaves the range.
    float cv = 2048.0f / aspect;
    MAv4 clip[5] = {nearPlane, sidePlane(d, 0, 2048), sidePlane(-d, 0, 2048), sidePlane(0, d, cv),
                    sidePlane(0, -d, cv)};
    for (int i = 0; i < 5; ++i) {
        culling.plane_m[i] = toWorld(*m, cull[i]);
        clipping.plane_m[i] = toWorld(*m, clip[i]);
    }
}

int mipMapKAdjFromFov(float fov) {
    // 0 at 60 degrees and positive for wider views: 90 degrees gives 16 * log2(1.732) = 12.68, cut
    // to 12.
    return static_cast<int>(16.0f * std::log2(std::tan(fov / 2.0f) / std::tan(3.14159265f / 6.0f)));
}

bool isCulled_renderer(const MAm4& m, MAv4 scale, const BoundingSphere& sphere) {
    float s = std::fmax(scale[0], std::fmax(scale[1], scale[2]));
    MAv4 c = transformPoint(m, MAv4(sphere.position_m[0], sphere.position_m[1], sphere.position_m[2], 1.0f));
    const Frustrum& f = renderer_m().frameData.frustra[0];
    // Culled only when wholly behind one plane, so a sphere near a corner may be kept though it is
    // out of view.
    for (const MAv4& plane : f.plane_m)
        if (distance(plane, c) < -sphere.radius_m * s) return true;
    return false;
}

bool isClipped_renderer_fast(const MAv4& c, float s, const BoundingSphere& sphere, float* closestZ) {
    const Frustrum& f = renderer_m().frameData.frustra[1];
    *closestZ = distance(f.plane_m[0], c) - sphere.radius_m;
    // Clipped unless wholly inside every plane. The negated comparison also makes a NaN distance
    // count as clipped.
    for (const MAv4& plane : f.plane_m)
        if (!(distance(plane, c) > sphere.radius_m * s)) return true;
    return false;
}

bool isClipped_renderer(const MAm4& m, MAv4 scale, const BoundingSphere& sphere, float* closestZ) {
    float s = std::fmax(scale[0], std::fmax(scale[1], scale[2]));
    MAv4 c = transformPoint(m, MAv4(sphere.position_m[0], sphere.position_m[1], sphere.position_m[2], 1.0f));
    return isClipped_renderer_fast(c, s, sphere, closestZ);
}
