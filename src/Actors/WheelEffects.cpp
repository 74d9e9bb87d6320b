// The wheel's surface effects: which marks, smoke, dust and snow it owns (by the car and the
// level), and each frame which of them the ground under it and the way it spins or slides call
// for. The design choice: every frame starts from all effects stopped, so an effect runs only
// while this frame's ground and wheel ask for it.
#include "Actors/Wheel.h"

#include <cmath>

#include "Actors/Car.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/LevelList.h"
#include "Sfx/SfxServices.h"
#include "System/Rumble.h"

namespace {

// Wheelspin (a percentage) from which a driven wheel spins hard.
constexpr int kHardSpin = 51;
// Non-player cars throw fainter dust and mud.
constexpr float kNpcDustAlpha = 35.0f, kNpcDustAlphaVariation = 15.0f;

} // namespace

// A probe that finds nothing leaves material -1, which falls to the default and gives None, as
// does ground without a family of its own.
WheelEffectFamily WheelEffectFamilyOf(int material)
{
    switch (material) {
    case CONCRETE:
    case TARMAC:
        return WheelEffectFamily::Smoke;
    case SAND:
    case GRASS:
    case MUD:
    case GRAVEL:
    case DIRTTRACK:
        return WheelEffectFamily::Dust;
    case ICE:
    case SNOW:
        return WheelEffectFamily::Snow;
    default:
        return WheelEffectFamily::None;
    }
}

// Player cars want every effect, others those whose bit is set: flags of 0x24 give a tarmac mark
// and smoke only. The level then allows either the snow pair or the grass mark and dust, not both.
// What is not made stays null, so each use of these pointers tests for it.
void Wheel::CreateEffects(Car& car)
{
    DeleteEffects();
    auto mark = [this](int type) {
        CSkidmark* m = new CSkidmark(gSkidmarkTsc, static_cast<unsigned>(type));
        if (m)
            m->m_uiMarkWidth = static_cast<unsigned>(GetWidth());
        return m;
    };
    const bool snowLevel = gs_LevelList.HasSnow() != 0;
    const bool player = !car.IsNonPlayer();
    const int flags = car.m_iCarFlags;
    auto wants = [&](int bit) { return player || (flags & bit) != 0; };
    if (wants(CARFLAG_TARMACMARK))
        m_TarmacSkidmark = mark(SKIDMARK_TARMAC);
    // Tuk-tuks make no smoke, the player's included, but can still leave the tarmac mark.
    if (wants(CARFLAG_SMOKE) && !car.IsATukTuk())
        m_SfxSmoke = new CSfxSmoke(gSfxTsc);
    if (snowLevel) {
        if (wants(CARFLAG_SNOWMARK))
            m_SnowSkidmark = mark(SKIDMARK_SNOW);
        if (wants(CARFLAG_SNOW))
            m_SfxSnow = new CSfxSnow(gSfxTsc);
    } else {
        if (wants(CARFLAG_GRASSMARK))
            m_GrassSkidmark = mark(SKIDMARK_GRASS);
        if (wants(CARFLAG_DUST)) {
            m_SfxDust = new CSfxDust(gSfxTsc);
            if (m_SfxDust && !player) {
                for (CParticlesEmitter* e : {m_SfxDust->m_Dust, m_SfxDust->m_Mud}) {
                    if (!e)
                        continue;
                    // Setting this once is enough, as UpdateSpecialEffects changes the alpha of
                    // the smoke only.
                    e->m_fParticlesStartColorA = kNpcDustAlpha;
                    e->m_fParticlesStartColorVariationA = kNpcDustAlphaVariation;
                }
            }
        }
    }
}

void Wheel::DeleteEffects()
{
    delete m_TarmacSkidmark;
    delete m_SfxSmoke;
    delete m_SnowSkidmark;
    delete m_SfxSnow;
    delete m_GrassSkidmark;
    delete m_SfxDust;
    // CreateEffects fills in only the wanted effects, and the destructor comes through here again,
    // so a pointer left standing would be deleted twice.
    m_TarmacSkidmark = m_SnowSkidmark = m_GrassSkidmark = nullptr;
    m_SfxSmoke = nullptr;
    m_SfxSnow = nullptr;
    m_SfxDust = nullptr;
}

// Update calls this last, on odd and even frames alike. It stops everything, starts what this
// frame calls for, then updates each effect the wheel owns, stopped ones too.
void Wheel::UpdateSpecialEffects(Car& car, const MAv3& side, const MAv3& forward, const MAv3&, PHobject* ground)
{
    for (CSkidmark* m : {m_TarmacSkidmark, m_GrassSkidmark, m_SnowSkidmark})
        if (m)
            m->m_bDrawing = false;
    if (m_SfxSmoke)
        m_SfxSmoke->StopEmittingSmoke();
    if (m_SfxSnow) {
        m_SfxSnow->StopEmittingSnow();
        m_SfxSnow->StopKickingSnow();
    }
    if (m_SfxDust) {
        m_SfxDust->StopEmittingDust();
        m_SfxDust->StopEmittingMud();
        m_SfxDust->StopEmittingGrass();
    }

    const MAv3 pos = touchGroundPos;
    const float spin = static_cast<float>(car.cp.wheelspin / 32);
    const bool driven = IsDriven();
    const bool hardSpin = driven && car.cp.wheelspin >= kHardSpin;
    const float skid = std::fabs(wheelSkidAmount);
    // Update clears wheelSkidAmount on odd frames only, so an even frame judges by the value
    // already there. A skid of 2 is a slide for a driven wheel but not for an undriven one, whose
    // limit is 4.
    const bool skidding = driven ? skid > 1.0f : skid > 4.0f;
    const bool fast = car.cp.speed > 10.0f;
    const bool sliding = (fast && IsLocked()) || skidding;
    // Speed alone stirs up snow; on tarmac a fast wheel must also be locked, skidding or spinning
    // hard.
    const bool snowSliding = fast || skidding;
    // A wheel standing on a movable object does not count, so no effect starts on a prop or
    // another car. IsTouchingGround reads susCompression, which Update must therefore set before
    // the call.
    const bool onOwnGround = IsTouchingGround() && !ground;
    const int material = m_CollisionResult.material;

    if (onOwnGround) {
        switch (WheelEffectFamilyOf(material)) {
        case WheelEffectFamily::Smoke:
            if (hardSpin || sliding) {
                if (m_SfxSmoke) {
                    // Hard wheelspin gets twice the alpha of a slide. The mark below is tested
                    // separately, since a car may have it without smoke.
                    m_SfxSmoke->SetAlpha(hardSpin ? 12.0f : 6.0f);
                    m_SfxSmoke->SetWheelPosition(SfxVector(pos));
                    m_SfxSmoke->StartEmittingSmoke();
                }
                if (m_TarmacSkidmark)
                    m_TarmacSkidmark->m_bDrawing = true;
            }
            break;
        case WheelEffectFamily::Dust: {
            bool dust = false;
            if (hardSpin) {
                dust = true;
                if (m_SfxDust) {
                    // Mud is thrown against the rolling direction, and only by hard spin; the
                    // sliding branch below raises dust alone.
                    m_SfxDust->SetMudDirection(SfxVector(-forward), spin);
                    m_SfxDust->SetWheelPosition(SfxVector(pos));
                    m_SfxDust->StartEmittingDust();
                    m_SfxDust->StartEmittingMud();
                    if (material == GRASS)
                        m_SfxDust->StartEmittingGrass();
                }
            } else {
                // Sand and dirt track give dust from speed alone, so a freely rolling wheel marks
                // them above 10. Grass, mud and gravel need a slide.
                if (material == SAND || material == DIRTTRACK)
                    dust = fast || skid > 1.0f;
                else
                    dust = sliding;
                if (dust && m_SfxDust) {
                    m_SfxDust->SetWheelPosition(SfxVector(pos));
                    m_SfxDust->StartEmittingDust();
                }
            }
            if (dust && m_GrassSkidmark)
                m_GrassSkidmark->m_bDrawing = true;
            break;
        }
        case WheelEffectFamily::Snow:
            if (hardSpin || snowSliding) {
                if (m_SfxSnow) {
                    if (hardSpin)
                        m_SfxSnow->SetKickingDirection(SfxVector(-forward), spin);
                    m_SfxSnow->SetWheelPosition(SfxVector(pos));
                    m_SfxSnow->StartEmittingSnow();
                    if (hardSpin)
                        m_SfxSnow->StartKickingSnow();
                }
                if (m_SnowSkidmark)
                    m_SnowSkidmark->m_bDrawing = true;
            }
            break;
        case WheelEffectFamily::None:
            break;
        }
    }

    // Marks are placed in thousandths, the scale GetWidth uses, and lifted a little: a height of
    // 1.5 becomes 1510 on the ground and 1505 off it.
    MAv3 markPos = pos * 1000.0f;
    markPos[1] += onOwnGround ? 10.0f : 5.0f;
    for (CSkidmark* m : {m_TarmacSkidmark, m_SnowSkidmark, m_GrassSkidmark})
        if (m)
            m->Update(SfxVector(markPos), SfxVector(side), onOwnGround);
    if (m_SfxSmoke)
        m_SfxSmoke->Update();
    if (m_SfxSnow)
        m_SfxSnow->Update();
    if (m_SfxDust)
        m_SfxDust->Update();
}

// Render calls this for a wheel that has come off too. Its Update returns early, so the effects
// are drawn as the last update left them.
void Wheel::RenderEffects()
{
    for (CSkidmark* m : {m_TarmacSkidmark, m_SnowSkidmark, m_GrassSkidmark})
        if (m)
            m->Render();
    if (!InGameSmokeEnabled())
        return;
    if (m_SfxSmoke)
        m_SfxSmoke->Render();
    if (m_SfxSnow)
        m_SfxSnow->Render();
    if (m_SfxDust)
        m_SfxDust->Render();
}
