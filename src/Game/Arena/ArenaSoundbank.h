// The commentator's sound banks and the map from each of the 71 commentator lines to its bank slot
// and sample; and the arena's effects bank.
#pragma once

#include "System/Heap/HeapNew.h"

struct SCommentatorSample {
    int bankSlot;
    int sample;
};

class CArenaSoundbank {
    KV_HEAP_NEW
public:
    enum EACScommentatorSample {
        EACSexclaim1 = 0, EACS__exclaimFirst = 0, EACS__exclaimFinal = 8,
        EACSimpact1 = 9, EACS__impactFirst = 9, EACS__impactFinal = 15,
        EACSroll1 = 16, EACS__rollFirst = 16, EACS__rollFinal = 23,
        EACSpyro1 = 24, EACS__pyroFirst = 24, EACS__pyroFinal = 25,
        EACSloopTheLoop1 = 26, EACS__loopTheLoopFirst = 26, EACS__loopTheLoopFinal = 30,
        EACShoop1 = 31, EACS__hoopFirst = 31, EACS__hoopFinal = 34,
        EACSpartOff1 = 35, EACS__partOffFirst = 35, EACS__partOffFinal = 36,
        EACSdoorOff = 37,
        EACSwheelOff = 38,
        EACSlandRoof1 = 39, EACS__landRoofFirst = 39, EACS__landRoofFinal = 43,
        EACSspin1 = 44, EACS__spinFirst = 44, EACS__spinFinal = 48,
        EACScarLauncher1 = 49, EACS__carLauncherFirst = 49, EACS__carLauncherFinal = 50,
        EACSaccelerate1 = 51, EACS__accelerateFirst = 51, EACS__accelerateFinal = 52,
        EACSramp1 = 53, EACS__rampFirst = 53, EACS__rampFinal = 62,
        EACSlandOk1 = 63, EACS__landOkFirst = 63, EACS__landOkFinal = 70,
        EACS__Final = 71,
    };

    // Loads commentator banks 13, 14 and 15 into slots 2, 3 and 4.
    CArenaSoundbank();
    // Clears those slots.
    ~CArenaSoundbank();
    static const SCommentatorSample* GetCommentatorSample(EACScommentatorSample e);
};

extern const SCommentatorSample g_aCommentatorSample[CArenaSoundbank::EACS__Final];

class CArenaSoundbankFx {
    KV_HEAP_NEW
public:
    ~CArenaSoundbankFx();
    // The arena's effects bank into its slot, once.
    void init();
    void release();

    bool m_bCreated = false;
};

extern CArenaSoundbank* g_pArenaSoundbank;
extern CArenaSoundbankFx* g_pArenaSoundbankFx;
