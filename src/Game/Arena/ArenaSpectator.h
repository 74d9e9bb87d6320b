// The arena's imagined crowd: what the player's car does becomes an excitement level, which the
// crowd's sound follows, and a stream of commentator remarks chosen by priority, spaced by pauses
// and drawn without immediate repetition from groups of recorded lines. Every draw comes from the
// arena's own generator, so a replay says the same lines at the same frames.
#pragma once

#include "Game/Arena/ArenaSoundbank.h"
#include "System/Heap/HeapNew.h"
#include "system/Types.h"

class CCommentatorSound;

// A group of consecutive commentator lines played in rotation from a random start.
class CCountedSample {
public:
    void Setup(CArenaSoundbank::EACScommentatorSample first, unsigned count, bool loop);
    void Init();
    // The next line, or null once a group that does not loop is used up.
    const SCommentatorSample* GetNext();
    unsigned GetCurrentCount() const { return m_currentCount; }

    CArenaSoundbank::EACScommentatorSample m_firstSample = CArenaSoundbank::EACSexclaim1;
    unsigned m_maxSamples = 1;
    unsigned m_start = 0;
    unsigned m_currentCount = 0;
    bool m_bLoop = false;
};

class CArenaComVoice {
    KV_HEAP_NEW
public:
    CArenaComVoice();
    void Init();
    // An exclamation other than the last one said (in this game or an earlier one).
    const SCommentatorSample* GetExclaimSample();
    // Forgets the last exclamation, as at program start (tests).
    static void ResetExclaimMemory();

    CCountedSample m_countedImpact, m_countedRoll, m_countedPyro, m_countedLoopTheLoop, m_countedHoop,
        m_countedPartOff, m_countedDoorOff, m_countedWheelOff, m_countedLandRoof, m_countedSpin,
        m_countedCarLauncher, m_countedAccelerate, m_countedRamp, m_countedLandOk;
};

// A loop trigger volume's word: the loop's number, which of its two volumes, and its size.
struct SLoopTrigger {
    u32 word = 0;
    u32 id() const { return word & 0x7FFF; }
    u32 link() const { return (word >> 15) & 1; }
    u32 size() const { return (word >> 16) & 1; }
};

class CArenaSpectator {
    KV_HEAP_NEW
public:
    enum ESpeech {
        ESpeech__Null = 0, ESpeech_Exclaim, ESpeech_Enter, ESpeech_LoopTheLoop, ESpeech_Acceleration,
        ESpeech_LandOk, ESpeech_Impact, ESpeech_Ramp, ESpeech_Pyro, ESpeech_CarLauncher, ESpeech_LandRoof,
        ESpeech_PartOff, ESpeech_DoorOff, ESpeech_Roll, ESpeech_Spin, ESpeech_Hoop, ESpeech_WheelOff,
    };

    CArenaSpectator();
    ~CArenaSpectator();

    void Init();
    void initSpeech();
    // Once a frame: the excitement drifts with the player car's speed, then the commentator.
    void Iterate();
    // Cuts off the line in progress.
    void Quiet();
    float GetCrowdExcitement() { return m_crowd.excitement; }
    void RenderDebug() {}

    void TriggerImpact(float force);
    void TriggerAcceleration();
    void TriggerRoll();
    void TriggerSpin();
    void TriggerLandRoof();
    void TriggerLandOk();
    void TriggerHighJump();
    void TriggerRamp();
    void TriggerSmallRamp();
    void TriggerHoop();
    void TriggerPyro();
    void TriggerLoopTheLoop(SLoopTrigger t);
    void TriggerCarLauncher();
    void TriggerPartOff();
    void TriggerDoorOff();
    void TriggerEngineOff();
    void TriggerWheelOff();

    void queueSpeech(ESpeech s);
    void iterateSpeech();
    // The remark's name as the log gives it ("ramp", "car launcher").
    static const char* SpeechName(ESpeech s);

    struct {
        float excitement = 0.0f;
        float aimExcitement = 0.0f;
    } m_crowd;
    CArenaComVoice* m_pComVoice = nullptr;
    u32 m_voiceDeadTime = 0;
    bool m_bQueuedExclaim = false;
    ESpeech m_currentSpeech = ESpeech__Null;
    ESpeech m_queuedSpeech = ESpeech__Null;
    struct {
        SLoopTrigger loopTrigger;
        u32 triggeredAtFrame = 0;
    } m_loopTheLoop;
    u32 m_partOff = 0, m_doorOff = 0, m_engineOff = 0, m_wheelOff = 0;
};

extern CArenaSpectator* g_pArenaSpectator;
// A car panel came off (its part kind): in the arena the crowd hears of the part, and of a door or
// the engine.
void saArenaPanelOff(int iSubType);
// The commentator line playing; its sound object clears this when the line ends.
extern CCommentatorSound* g_ptrCommentatorSoundPlaying;
