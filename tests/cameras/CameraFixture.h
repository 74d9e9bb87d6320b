// Cameras in a small world: a disc for the vehicle files, the system's handle table and the
// mission's actor records, and helpers that make actors by class name and take them down again.
#pragma once

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Actors/PathQuery.h"

#include "Mission/BaseObject.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/System.h"
#include "level/LevelWriter.h"
#include "vehicles/CarFixture.h"

namespace kvtest {

// A path block of 3K + 1 vertices with a recognisable shape.
inline std::vector<AIVert> Block(int nVertices, int storedCount = -1) {
    std::vector<AIVert> b(1 + static_cast<size_t>(nVertices));
    const s32 n = storedCount < 0 ? nVertices : storedCount;
    std::memcpy(&b[0], &n, 4);
    for (int i = 0; i < nVertices; ++i) b[1 + i] = {float(i * 10), float((i * 7) % 5), float(-i * i), 1.0f};
    return b;
}

// The point at u of the segment starting at vertex b, by repeated interpolation.
inline MAv3 DeCasteljau(const std::vector<AIVert>& block, int b, float u) {
    MAv3 p[4];
    for (int i = 0; i < 4; ++i) {
        const AIVert& v = block[1 + b + i];
        p[i] = MAv3(v.x, v.y, v.z);
    }
    for (int level = 3; level > 0; --level)
        for (int i = 0; i < level; ++i) p[i] = p[i] + (p[i + 1] - p[i]) * u;
    return p[0];
}
inline MAv3 Vertex(const std::vector<AIVert>& block, int i) { return MAv3(block[1 + i].x, block[1 + i].y, block[1 + i].z); }

inline void ExpectNear(const MAv3& a, const MAv3& b, const char* what, float t) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-3f * (1.0f + std::fabs(b[i]))) << what << " at t " << t << ", axis " << i;
}

// Shared rather than kept in each test file: a unity build of the camera tests compiles them as one.
constexpr float kPi = 3.14159265f;

// Within a distance, both points in the message.
inline void ExpectNear(const MAv3& a, const MAv3& b, float tolerance, const std::string& what) {
    EXPECT_LE((a - b).length(), tolerance) << what << ": (" << a[0] << ", " << a[1] << ", " << a[2] << ") against (" << b[0]
                                           << ", " << b[1] << ", " << b[2] << ")";
}


class CameraScene : public CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        CBase::m_uGameFrame = 0;
        g_pSystem->m_hCamera = nullptr;
    }
    void TearDown() override {
        g_pSystem->m_hCamera = nullptr;
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it) g_pSystem->DeleteObject(*it);
        m_actors.clear();
        CarScene::TearDown();
    }

    HOBJECT Create(const char* pszClass, void* pContext = nullptr) {
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        cs.pContext = pContext;
        HOBJECT h = g_pSystem->CreateActor(pszClass, &cs);
        if (h) m_actors.push_back(h);
        return h;
    }
    template <class T>
    T* Object(HOBJECT h) {
        return static_cast<T*>(__GetClassPointer(h));
    }

    std::vector<HOBJECT> m_actors;
};

// Cameras on the sample level (data/levels/London.txt) with the physics engine's own line casts.
class CameraSampleLevelScene : public CameraScene {
protected:
    // The start wall (a 1 m box centred on x = 0.5: x 0 to 1, y 0 to 3, z 1 to 31) and the line of
    // the course beside it.
    static constexpr float kWallFace = 1.0f;
    static constexpr float kCourseZ = 16.0f;

    // The level, with car as vehicle models 0 and 1, and the physics engine over it.
    void OpenSampleLevel(const std::vector<uint8_t>& car) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/London.txt");
        std::stringstream text;
        text << in.rdbuf();
        WriteArchive({{"levels/London.lvl", kvlevel::Write(kvlevel::Parse(text.str()))},
                      {"vehicles/000/Model001.van", car},
                      {"vehicles/000/Model000.van", car}});
        ASSERT_TRUE(level().OpenLevel("London.lvl"));
        while (!level().OnUpdateRead()) hw::Idle();
        for (PHYSMATERIAL& m : materials) m = {0.1f, 0.3f, 1.0f, 1.0f};
        SetPhysicsMaterialTable(materials, 8);
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(16, 0, false), 1);
    }
    void TearDown() override {
        g_pSystem->m_hCamera = nullptr;
        for (HOBJECT h : m_actors) g_pSystem->DeleteObject(h);
        m_actors.clear();
        for (HOBJECT h : m_cars) g_pSystem->DeleteObject(h);
        m_cars.clear();
        level().DestroyLevel();
        SetPhysicsMaterialTable(nullptr, 0);
        CameraScene::TearDown();
    }

    PHYSMATERIAL materials[8];
};

} // namespace kvtest
