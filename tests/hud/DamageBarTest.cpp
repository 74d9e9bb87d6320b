// The mission's damage bar: the player's car is asked for its damage (message 184) and the bar is
// drawn as the filled part (overlay material 11) and the empty rest (material 12) of a 128 x 64 box
// at (521, 22); a car that does not answer shows the preset 0.7.
#include "HudFixture.h"

#include <vector>

#include "Mission/CmdTarget.h"
#include "Mission/Mission.h"
#include "System/SystemUtilities.h"

namespace kvtest {

namespace {

struct SpriteCall {
    int x0, y0, x1, y1;
    Material* material;
};
std::vector<SpriteCall> g_Sprites;

// A car that answers the damage query with a fixed value.
class CDamagedCar : public CCmdTarget {
public:
    float fDamage = 0.0f;
    DWORD MessageHandler(_tagMESSAGE* m) override {
        if (m->dwMessageID != MSG_QUERYDAMAGE) return 0;
        *static_cast<float*>(m->pParam) = fDamage;
        return 0;
    }
};

class DamageBar : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        g_Sprites.clear();
        sysutilseam::Get().pfnAddSprite = [](int x0, int y0, int x1, int y1, int, Material* m) {
            g_Sprites.push_back({x0, y0, x1, y1, m});
        };
    }
    void TearDown() override {
        sysutilseam::Get().pfnAddSprite = nullptr;
        CMission::GetInstance()->SetPlayer(nullptr);
        HudTest::TearDown();
    }
};

} // namespace

TEST_F(DamageBar, TheFilledPartFollowsTheCarsDamageAndTheRestIsEmpty) {
    CDamagedCar car;
    _tagHANDLE answering{};
    answering.pClass = answering.pMsgTarget = &car;
    _tagHANDLE silent{};
    struct Case {
        _tagHANDLE* handle;
        float damage;
        int filled; // pixels of the 128
    } cases[] = {{&answering, 0.5f, 62}, {&answering, 0.0f, 24}, {&answering, 1.0f, 101}, {&silent, 0.0f, 77}};
    CMission* mission = CMission::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        car.fDamage = c.damage;
        mission->SetPlayer(c.handle);
        g_Sprites.clear();
        mission->OnRender2D(nullptr);
        ASSERT_EQ(g_Sprites.size(), 2u);
        EXPECT_EQ(g_Sprites[0].material, Overlay(11));
        EXPECT_EQ(g_Sprites[1].material, Overlay(12));
        const int x = 521, y = 22;
        EXPECT_EQ((Rect{g_Sprites[0].x0, g_Sprites[0].y0, g_Sprites[0].x1, g_Sprites[0].y1}), (Rect{x, y, x + c.filled, y + 64}));
        EXPECT_EQ((Rect{g_Sprites[1].x0, g_Sprites[1].y0, g_Sprites[1].x1, g_Sprites[1].y1}), (Rect{x + c.filled, y, x + 128, y + 64}))
            << "the empty part closes the box";
    }
}

TEST_F(DamageBar, NoBarWithoutAPlayerCarOrWithOverlaysOff) {
    CDamagedCar car;
    _tagHANDLE h{};
    h.pClass = h.pMsgTarget = &car;
    CMission* mission = CMission::GetInstance();
    mission->OnRender2D(nullptr);
    EXPECT_TRUE(g_Sprites.empty()) << "no player car";
    mission->SetPlayer(&h);
    EnableOverlays(FALSE);
    mission->OnRender2D(nullptr);
    EXPECT_TRUE(g_Sprites.empty()) << "overlays off";
    EnableOverlays(TRUE);
}

} // namespace kvtest
