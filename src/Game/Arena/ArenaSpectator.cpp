/*
 * Turns what happens to the player's car into a crowd excitement level and a series of commentator
 * lines. The triggers raise an aim level and hand a remark to queueSpeech, which holds one waiting
 * remark plus a flag for an exclamation. Iterate then eases the excitement towards the aim and
 * lets iterateSpeech start lines and time the pauses. The global pointer to the playing sound
 * tells it whether the commentator is busy. Init belongs before the first frame of a game: it sets
 * the levels, empties the queue and draws each group's starting line.
 */
#include "Game/Arena/ArenaSpectator.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Actors/Panel.h"
#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaCrowdSound.h"
#include "Game/Arena/ArenaRand.h"
#include "Mission/Base.h"
#include "hw/trace.h"

CArenaSpectator* g_pArenaSpectator = nullptr;
CCommentatorSound* g_ptrCommentatorSoundPlaying = nullptr;

namespace {

using S = CArenaSoundbank;

// Outside an arena instance there is no generator; every group then starts at its first line.
float ArenaDraw() { return g_pArenaRand ? g_pArenaRand->get() : 0.0f; }

// Each impact remark needs a harder hit than the last, up to the seventh.
const float aImpactThreshold[7] = {8000.0f, 12000.0f, 15000.0f, 17000.0f, 19000.0f, 22000.0f, 25000.0f};

// -1: none said since the program started; kept across games so no game opens with the last
// game's final exclamation.
int prevExcitementSample = -1;

// Frames of silence: before a new remark (a more important event may replace it meanwhile), after
// an exclamation, and after one when another waits.
constexpr u32 kQueueDeadTime = 6, kAfterExclaim = 5, kBetweenExclaims = 15;

} // namespace

void CCountedSample::Setup(CArenaSoundbank::EACScommentatorSample first, unsigned count, bool loop) {
    m_firstSample = first;
    // A count of 0 becomes 1, so the modulo in GetNext never divides by zero.
    m_maxSamples = count ? count : 1;
    m_bLoop = loop;
    m_start = 0;
    m_currentCount = 0;
}

void CCountedSample::Init() {
    m_start = static_cast<unsigned>(ArenaDraw() * static_cast<float>(m_maxSamples));
    if (m_start >= m_maxSamples) m_start = m_maxSamples - 1;
    m_currentCount = 0;
}

// Steps on from the random start and wraps inside the group: 5 lines starting at 3 play as 3, 4,
// 0, 1, 2. The count is not wrapped, because TriggerImpact reads it as the number of impact
// remarks already drawn.
const SCommentatorSample* CCountedSample::GetNext() {
    if (m_currentCount >= m_maxSamples && !m_bLoop) return nullptr;
    unsigned i = m_start + m_currentCount % m_maxSamples;
    if (i >= m_maxSamples) i -= m_maxSamples;
    ++m_currentCount;
    return S::GetCommentatorSample(static_cast<S::EACScommentatorSample>(m_firstSample + i));
}

// Each first line and count must match its range in EACScommentatorSample: hoops run from 31 to
// 34, hence 4. Groups set up with false fall silent once used up, until the next Init.
CArenaComVoice::CArenaComVoice() {
    m_countedImpact.Setup(S::EACSimpact1, 7, true);
    m_countedRoll.Setup(S::EACSroll1, 8, true);
    m_countedPyro.Setup(S::EACSpyro1, 2, true);
    m_countedLoopTheLoop.Setup(S::EACSloopTheLoop1, 5, true);
    m_countedHoop.Setup(S::EACShoop1, 4, true);
    m_countedPartOff.Setup(S::EACSpartOff1, 2, false);
    m_countedDoorOff.Setup(S::EACSdoorOff, 1, false);
    m_countedWheelOff.Setup(S::EACSwheelOff, 1, false);
    m_countedLandRoof.Setup(S::EACSlandRoof1, 5, true);
    m_countedSpin.Setup(S::EACSspin1, 5, true);
    m_countedCarLauncher.Setup(S::EACScarLauncher1, 2, false);
    m_countedAccelerate.Setup(S::EACSaccelerate1, 2, true);
    m_countedRamp.Setup(S::EACSramp1, 10, true);
    m_countedLandOk.Setup(S::EACSlandOk1, 8, true);
}

void CArenaComVoice::Init() {
    for (CCountedSample* c : {&m_countedImpact, &m_countedRoll, &m_countedPyro, &m_countedLoopTheLoop, &m_countedHoop,
                              &m_countedPartOff, &m_countedDoorOff, &m_countedWheelOff, &m_countedLandRoof,
                              &m_countedSpin, &m_countedCarLauncher, &m_countedAccelerate, &m_countedRamp,
                              &m_countedLandOk})
        c->Init();
}

const SCommentatorSample* CArenaComVoice::GetExclaimSample() {
    // A draw of 0.5 gives 4.5, so exclamation 4; if that was also the last one said, 5 is taken
    // instead, and 8 steps round to 0.
    int i = static_cast<int>(ArenaDraw() * 9.0f);
    if (i > 8) i = 8;
    if (prevExcitementSample >= 0 && i == prevExcitementSample) i = i + 1 == 9 ? 0 : i + 1;
    prevExcitementSample = i;
    return S::GetCommentatorSample(static_cast<S::EACScommentatorSample>(S::EACSexclaim1 + i));
}

void CArenaComVoice::ResetExclaimMemory() { prevExcitementSample = -1; }

CArenaSpectator::CArenaSpectator() : m_pComVoice(new CArenaComVoice) {}

CArenaSpectator::~CArenaSpectator() {
    // The playing line is held by a global, not by this object, so it has to be ended here or it
    // would outlast the spectator.
    Quiet();
    delete m_pComVoice;
}

void CArenaSpectator::Init() {
    // Both values start equal, so the excitement holds still until speed or an event moves the
    // aim.
    m_crowd.excitement = m_crowd.aimExcitement = 0.3f;
    if (m_pComVoice) m_pComVoice->Init();
    initSpeech();
    // Frame 0 stands for "no loop begun" in TriggerLoopTheLoop.
    m_loopTheLoop.triggeredAtFrame = 0;
    m_partOff = m_doorOff = m_engineOff = m_wheelOff = 0;
}

void CArenaSpectator::initSpeech() {
    m_bQueuedExclaim = false;
    m_voiceDeadTime = kQueueDeadTime;
    m_currentSpeech = ESpeech__Null;
    m_queuedSpeech = ESpeech__Null;
}

void CArenaSpectator::Iterate() {
    float& aim = m_crowd.aimExcitement;
    // Without a player car the crowd neither cools nor warms.
    if (const CArenaCar* pCar = saGetArenaPlayerCar()) {
        const float speed = pCar->GetRealMilesPerHour();
        // Slow driving cools the crowd in proportion: at 10 mph the aim loses 0.002 a frame, at a
        // standstill 0.004. Between 20 and 30 mph it is left alone.
        if (speed < 20.0f) {
            aim += (speed - 20.0f) * 0.0002f;
        } else if (speed > 30.0f) {
            // Speed alone can lift the aim only to about 0.5, by 0.01 a frame at 80 mph; above
            // that it sinks by 0.002 a frame, so higher excitement has to come from events.
            if (aim < 0.5f)
                aim += (speed - 30.0f) * 0.0002f;
            else
                aim -= 0.002f;
        }
    }
    // The triggers add without a limit, so the range is enforced here, before the excitement
    // follows the aim.
    aim = std::clamp(aim, 0.0f, 1.0f);
    // Closes 4% of the gap each frame: with excitement 0.3 and aim 0.8 the first step is 0.02.
    m_crowd.excitement += (aim - m_crowd.excitement) * 0.04f;
    iterateSpeech();
}

void CArenaSpectator::Quiet() {
    if (!g_ptrCommentatorSoundPlaying) return;
    CCommentatorSound* p = g_ptrCommentatorSoundPlaying;
    g_ptrCommentatorSoundPlaying = nullptr;
    delete p;
}

void CArenaSpectator::TriggerImpact(float force) {
    // Stands apart from the chain below, so a force of 20000 adds 0.25 and 0.2, together 0.45.
    if (force >= 20000.0f) m_crowd.aimExcitement += 0.25f;
    if (force >= 15000.0f)
        m_crowd.aimExcitement += 0.2f;
    else if (force >= 10000.0f)
        m_crowd.aimExcitement += 0.1f;
    // The count picks the threshold: after two impact remarks the next needs 15000, and from the
    // sixth on it stays at 25000. It grows when a line is drawn, not when a remark is queued.
    const unsigned n = m_pComVoice ? m_pComVoice->m_countedImpact.GetCurrentCount() : 0;
    if (force >= aImpactThreshold[std::min(n, 6u)]) queueSpeech(ESpeech_Impact);
}

void CArenaSpectator::TriggerAcceleration() { m_crowd.aimExcitement += 0.2f, queueSpeech(ESpeech_Acceleration); }
void CArenaSpectator::TriggerRoll() { m_crowd.aimExcitement += 0.3f, queueSpeech(ESpeech_Roll); }
void CArenaSpectator::TriggerSpin() { m_crowd.aimExcitement += 0.3f, queueSpeech(ESpeech_Spin); }
void CArenaSpectator::TriggerLandRoof() { m_crowd.aimExcitement += 0.4f, queueSpeech(ESpeech_LandRoof); }
void CArenaSpectator::TriggerLandOk() { m_crowd.aimExcitement += 0.4f, queueSpeech(ESpeech_LandOk); }
// High jumps and small ramps have no line group of their own, so they ask for a general
// exclamation.
void CArenaSpectator::TriggerHighJump() { m_crowd.aimExcitement += 0.3f, queueSpeech(ESpeech_Exclaim); }
void CArenaSpectator::TriggerRamp() { m_crowd.aimExcitement += 0.25f, queueSpeech(ESpeech_Ramp); }
void CArenaSpectator::TriggerSmallRamp() { m_crowd.aimExcitement += 0.15f, queueSpeech(ESpeech_Exclaim); }
void CArenaSpectator::TriggerHoop() { m_crowd.aimExcitement += 0.3f, queueSpeech(ESpeech_Hoop); }
void CArenaSpectator::TriggerPyro() { m_crowd.aimExcitement += 0.3f, queueSpeech(ESpeech_Pyro); }
void CArenaSpectator::TriggerCarLauncher() { m_crowd.aimExcitement += 0.5f, queueSpeech(ESpeech_CarLauncher); }

// Counts a loop as driven when both of its volumes are passed, in either order, within a time
// limit. The first pass is remembered with its frame and the second is compared with it.
void CArenaSpectator::TriggerLoopTheLoop(SLoopTrigger t) {
    // A toy can pass a loop's volume before the player's car exists: no car, no crowd.
    const CArenaCar* pCar = saGetArenaPlayerCar();
    if (!pCar) return;
    const u32 frame = CBase::GetGameFrame();
    if (m_loopTheLoop.triggeredAtFrame == 0) {
        m_crowd.aimExcitement += 0.1f;
        queueSpeech(ESpeech_Exclaim);
        m_loopTheLoop.loopTrigger = t;
        m_loopTheLoop.triggeredAtFrame = frame;
        return;
    }
    const SLoopTrigger& last = m_loopTheLoop.loopTrigger;
    if (t.id() == last.id() && t.link() != last.link()) {
        if (pCar->wheelsOnSurfaceFraction() < 0.5f) return; // fell off inside the loop
        // With the first volume passed at frame 1000, the second at frame 1250 counts if the size
        // bit is set, but is too late if it is clear.
        const u32 window = t.size() ? 300u : 200u;
        if (frame - m_loopTheLoop.triggeredAtFrame <= window) {
            m_crowd.aimExcitement += 0.4f;
            queueSpeech(ESpeech_LoopTheLoop);
            // Ends the pair, so the next volume passed begins a new attempt.
            m_loopTheLoop.triggeredAtFrame = 0;
            return;
        }
    }
    // The same volume again, another loop or a late second pass becomes the new starting point,
    // without a remark.
    m_loopTheLoop.loopTrigger = t;
    m_loopTheLoop.triggeredAtFrame = frame;
}

void CArenaSpectator::TriggerPartOff() {
    m_crowd.aimExcitement += 0.1f;
    // Speaks at the 7th part, the 14th and so on. The group has two lines and does not loop, so at
    // most two such remarks are made per game.
    if (++m_partOff % 7 == 0) queueSpeech(ESpeech_PartOff);
}

void CArenaSpectator::TriggerDoorOff() {
    m_crowd.aimExcitement += 0.1f;
    if (++m_doorOff == 1) queueSpeech(ESpeech_DoorOff);
}

void CArenaSpectator::TriggerEngineOff() {
    m_crowd.aimExcitement += 0.4f;
    if (++m_engineOff == 1) queueSpeech(ESpeech_Exclaim);
}

void CArenaSpectator::TriggerWheelOff() {
    m_crowd.aimExcitement += 0.2f;
    if (++m_wheelOff == 1) queueSpeech(ESpeech_WheelOff);
}

// The order of ESpeech is the priority. With a ramp remark waiting, an impact is dropped, while a
// pyro or another ramp takes the place.
void CArenaSpectator::queueSpeech(ESpeech s) {
    // iterateSpeech records only exclamations as current, so this drops an exclamation asked for
    // while one is being said.
    if (s == m_currentSpeech) return;
    // Runs before the priority test, so even an event that is then dropped restarts the six frames
    // of silence.
    if (m_currentSpeech == ESpeech__Null) m_voiceDeadTime = kQueueDeadTime;
    if (s < m_queuedSpeech) return;
    if (s == ESpeech_Exclaim) {
        if (m_queuedSpeech == ESpeech__Null) m_bQueuedExclaim = true;
        return;
    }
    switch (s) {
    case ESpeech_Impact:
    case ESpeech_Pyro:
    case ESpeech_CarLauncher:
    case ESpeech_PartOff:
    case ESpeech_Roll:
    case ESpeech_Hoop:
    case ESpeech_WheelOff:
        // These events get an exclamation first; the remark itself stays queued behind it.
        if (m_currentSpeech == ESpeech__Null) m_bQueuedExclaim = true;
        break;
    default: break;
    }
    m_queuedSpeech = s;
}

namespace {

CCountedSample* GroupOf(CArenaComVoice& v, CArenaSpectator::ESpeech s) {
    using E = CArenaSpectator;
    switch (s) {
    case E::ESpeech_Impact: return &v.m_countedImpact;
    case E::ESpeech_Roll: return &v.m_countedRoll;
    case E::ESpeech_Pyro: return &v.m_countedPyro;
    case E::ESpeech_LoopTheLoop: return &v.m_countedLoopTheLoop;
    case E::ESpeech_Hoop: return &v.m_countedHoop;
    case E::ESpeech_PartOff: return &v.m_countedPartOff;
    case E::ESpeech_DoorOff: return &v.m_countedDoorOff;
    case E::ESpeech_WheelOff: return &v.m_countedWheelOff;
    case E::ESpeech_LandRoof: return &v.m_countedLandRoof;
    case E::ESpeech_Spin: return &v.m_countedSpin;
    case E::ESpeech_CarLauncher: return &v.m_countedCarLauncher;
    case E::ESpeech_Acceleration: return &v.m_countedAccelerate;
    case E::ESpeech_Ramp: return &v.m_countedRamp;
    case E::ESpeech_LandOk: return &v.m_countedLandOk;
    default: return nullptr; // the entrance has no lines
    }
}

} // namespace

const char* CArenaSpectator::SpeechName(ESpeech s) {
    // Indexed by ESpeech, so the names must keep the enum's order.
    static const char* const kNames[] = {"null", "exclaim", "enter", "loop-the-loop", "acceleration", "good landing",
                                         "impact", "ramp", "pyro", "car launcher", "roof landing", "part off",
                                         "door off", "roll", "spin", "hoop", "wheel off"};
    return s >= 0 && s < static_cast<int>(std::size(kNames)) ? kNames[s] : "?";
}

void CArenaSpectator::iterateSpeech() {
    if (g_ptrCommentatorSoundPlaying) return;
    // The exclamation has ended. This frame only sets the pause, and a remark waiting behind it
    // comes once the pause has run down.
    if (m_currentSpeech != ESpeech__Null) {
        m_currentSpeech = ESpeech__Null;
        m_voiceDeadTime = m_bQueuedExclaim ? kBetweenExclaims : kAfterExclaim;
        return;
    }
    if (m_voiceDeadTime != 0) {
        --m_voiceDeadTime;
        return;
    }
    const SCommentatorSample* pSample = nullptr;
    ESpeech said = ESpeech__Null;
    if (m_bQueuedExclaim) {
        said = ESpeech_Exclaim;
        pSample = m_pComVoice ? m_pComVoice->GetExclaimSample() : nullptr;
        m_currentSpeech = ESpeech_Exclaim;
        m_bQueuedExclaim = false;
    } else if (m_queuedSpeech != ESpeech__Null) {
        CCountedSample* pGroup = m_pComVoice ? GroupOf(*m_pComVoice, m_queuedSpeech) : nullptr;
        pSample = pGroup ? pGroup->GetNext() : nullptr;
        said = m_queuedSpeech;
        // The queue is emptied even when the group had no line left, so a used-up group cannot
        // block later remarks.
        m_currentSpeech = ESpeech__Null;
        m_queuedSpeech = ESpeech__Null;
    }
    if (!pSample) return;
    g_ptrCommentatorSoundPlaying = arena_sound_commentate(pSample->bankSlot, pSample->sample, &g_ptrCommentatorSoundPlaying);
    // The log of a drive names each remark the commentator starts.
    hw::trace::Report("CArenaSpectator: the commentator's %s remark (bank %d, sample %d) at game frame %u\n", SpeechName(said),
                static_cast<int>(pSample->bankSlot), static_cast<int>(pSample->sample), static_cast<unsigned>(CBase::GetGameFrame()));
}

void saArenaPanelOff(int iSubType) {
    if (!g_pArenaSpectator) return;
    // Doors and engines count as parts too: a door adds 0.1 twice, an engine 0.1 and then 0.4.
    g_pArenaSpectator->TriggerPartOff();
    if (iSubType == PANEL_DOOR)
        g_pArenaSpectator->TriggerDoorOff();
    else if (iSubType == PANEL_ENGINE)
        g_pArenaSpectator->TriggerEngineOff();
}
