// CArenaBlimp: one of the two blimps that circle above the stunt arena. It flies a fixed closed
// path given by two phases, one along the path and one of a slow bob up and down, facing where it
// goes, and draws the blimp model of the arena mission's toy table (its last entry).
#pragma once

#include "Mission/BaseObject.h"
#include "system/Types.h"

class CProp;

// The phases' steps per frame: one lap in about 14,286 frames, one bob in about 1,370.
constexpr float SA_BLIMP_POS_STEP = 0.00007f;
constexpr float SA_BLIMP_BOB_STEP = 0.00073f;
// The entry of the arena toy table that holds the blimp's prop.
constexpr int SA_BLIMP_TOY_ENTRY = 49;

class CArenaBlimp : public CBaseObject {
    DECLARE_CREATECLASS(CArenaBlimp)

public:
    ~CArenaBlimp() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    virtual void OnUpdate();
    virtual void OnDestroy();
    virtual void OnInitialUpdate();
    virtual void OnCreate(_tagCREATESTRUCT* pCreate);

    // Sets both phases and places the blimp at once, facing the point one frame ahead.
    void setParams(float pos, float bob);
    // The point of the path for the phases (each 0..1).
    static void getPosition(float* x, float* y, float* z, float pos, float bob);
    // One frame's step of a phase: a phase that reaches 1 starts again from 0.
    static float stepPhase(float phase, float step);

    float m_iteratePos = 0.0f;
    float m_iterateBob = 0.0f;
    CProp* m_pProp = nullptr;

private:
    void updatePosition(bool bInitial);
};
