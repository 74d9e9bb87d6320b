// Where the frame's planes lie on the screen, over several fields of view and a camera turned and
// moved in the world: a world point on a clipping side plane projects onto an edge of the GS
// coordinate range (x or y 0 or 4096), one on a culling side plane onto an edge of the 512 x 512
// drawing target (2048 +- 256), one on the near plane to the near depth. So what the clipping
// routines keep never reaches the position conversion's clamp, and what they cut is exactly what
// would leave the range; the planes work the same with the camera's aspect in either direction.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"

namespace {

MAv4 Point(float x, float y, float z) { return MAv4(x, y, z, 1.0f); }
float Dot3(const MAv4& a, const MAv4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A camera at (40, 12, -25), turned 35 degrees about y and pitched 12 degrees down. Row-vector
// convention: camera = world x rows 0-2 + row 3.
MAm4 WorldToCamera() {
    const float yaw = 35.0f * 3.14159265f / 180.0f, pitch = 12.0f * 3.14159265f / 180.0f;
    // The camera's axes in the world (right, up, forward), then the rows of the inverse.
    const MAv4 f(std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch), 0.0f);
    const MAv4 r(std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f);
    const MAv4 u(f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0], 0.0f);
    const MAv4 eye(40.0f, 12.0f, -25.0f, 1.0f);
    MAm4 m;
    for (int i = 0; i < 3; ++i) m[i] = MAv4(r[i], u[i], f[i], 0.0f);
    m[3] = MAv4(-Dot3(eye, r), -Dot3(eye, u), -Dot3(eye, f), 1.0f);
    return m;
}

struct Screen {
    float x, y, depth;
};

Screen Project(const MAm4& worldToCamera, const MAm4& cameraToScreen, const MAv4& world) {
    const MAv4 c = transformPoint(worldToCamera, world);
    const MAv4 h = transformPoint(cameraToScreen, c);
    return {h[0] / h[3], h[1] / h[3], c[2]};
}

// Which edge of a window around (2048, 2048) of half size `half` a screen point is on, or "".
std::string Edge(const Screen& s, float half, float tolerance) {
    if (std::fabs(s.x - (2048.0f - half)) < tolerance) return "left edge x " + std::to_string(int(2048 - half));
    if (std::fabs(s.x - (2048.0f + half)) < tolerance) return "right edge x " + std::to_string(int(2048 + half));
    if (std::fabs(s.y - (2048.0f - half)) < tolerance) return "top edge y " + std::to_string(int(2048 - half));
    if (std::fabs(s.y - (2048.0f + half)) < tolerance) return "bottom edge y " + std::to_string(int(2048 + half));
    return "";
}

TEST(ClipPlanes, EachPlaneLiesOnTheEdgeOfItsScreenWindowForEveryFieldOfView) {
    const MAm4 worldToCamera = WorldToCamera();
    const MAv4 eye = getCameraPosition(&worldToCamera);
    for (float degrees : {25.0f, 60.0f, 75.0f, 100.0f}) {
        const float fov = degrees * 3.14159265f / 180.0f;
        SCOPED_TRACE(std::to_string(degrees) + " degrees");
        PrivateFrustrum culling{}, clipping{};
        calculateFrustra(culling, clipping, &worldToCamera, fov, 4.0f / 3.0f);
        MAm4 cameraToScreen;
        calculateCameraToScreen(&cameraToScreen, fov, 4.0f / 3.0f, 512, 512);
        const struct {
            const char* name;
            const PrivateFrustrum& frustum;
            float half;
        } frusta[] = {{"clipping", clipping, 2048.0f}, {"culling", culling, 256.0f}};
        for (const auto& f : frusta) {
            SCOPED_TRACE(f.name);
            std::set<std::string> edges;
            for (int p = 0; p < 5; ++p) {
                const MAv4& plane = f.frustum.plane_m[p];
                ASSERT_NEAR(Dot3(plane, plane), 1.0f, 1e-5f) << "plane " << p;
                // Points of a lattice in front of the camera, moved onto the plane along its normal.
                std::set<std::string> planeEdges;
                int onScreen = 0;
                for (float a = -60.0f; a <= 60.0f; a += 20.0f)
                    for (float b = -60.0f; b <= 60.0f; b += 20.0f)
                        for (float c : {3.0f, 30.0f, 300.0f}) {
                            MAv4 q = Point(eye[0] + a, eye[1] + b, eye[2] + c);
                            const float d = Dot3(plane, q) + plane[3];
                            for (int i = 0; i < 3; ++i) q[i] -= d * plane[i];
                            const Screen s = Project(worldToCamera, cameraToScreen, q);
                            if (p == 0) {
                                EXPECT_NEAR(s.depth, getZNear(), 1e-4f) << "a point of the near plane";
                                continue;
                            }
                            if (s.depth < 1.0f) continue; // behind the camera or too close to tell
                            const std::string edge = Edge(s, f.half, 0.02f * f.half / 256.0f + 0.05f);
                            EXPECT_NE(edge, "") << "plane " << p << ": a point on it projects to (" << s.x << ", "
                                                << s.y << "), on no edge of the window";
                            planeEdges.insert(edge);
                            ++onScreen;
                        }
                if (p == 0) continue;
                EXPECT_GT(onScreen, 20) << "plane " << p;
                EXPECT_EQ(planeEdges.size(), 1u) << "plane " << p << " lies on more than one edge";
                edges.insert(planeEdges.begin(), planeEdges.end());
            }
            EXPECT_EQ(edges.size(), 4u) << "the four side planes lie on the four edges";
        }
    }
}

} // namespace
