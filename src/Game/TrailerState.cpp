/*
 * Plays a film's trailer as a movie that hands the picture to in-game clips and takes it back.
 * Initialising selects the film and starts the level load; each return of focus then starts the
 * next stage, until the clips are checked and the movie plays. From there a clip moves through
 * three flags: the end call requests it, the next update prepares it, and the begin call gives it
 * the picture. The world part is driven by hand from here, so each way out has to finish it before
 * it is deleted.
 */
#include "Game/TrailerState.h"

#include <cstdio>

#include "Frontend/FEMemCardData.h"
#include "Frontend/FENotice.h"
#include "Frontend/FEStateLinks.h"
#include "Game/Career.h"
#include "Game/InGameStates/LevelLoadingScreen.h"
#include "Game/LevelList.h"
#include "Game/Savers.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Renderer/FrontEnd.h"
#include "System/FileName.h"
#include "System/Input.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "hw/census.h"
#include "physics/interface/phEngine.h"
#include "xavstr/ee/XAVStr.h"
#include "hw/trace.h"

IMPLEMENT_GAMESTATE(CTrailerState)

namespace {
constexpr unsigned kMenuStart = 0x100;
constexpr int kExtraDynamicObjects = 325;

// One film's row. The film number is the index and is also cast to eFilms, so the row order must
// match that enum.
struct TrailerRow {
    const char* pszLevel;
    const char* pszMission;
    unsigned uSnow;
    const char* pszMovie;
};
const TrailerRow kTrailers[6] = {
    {"london.lvl", "London\\trailer.mps", 0, "Movies\\trailers\\londo_tr.xav"},
    {"Louis2.lvl", "Louis\\trailer.mps", 0, "Movies\\trailers\\louis_tr.xav"},
    {"Bangkok3.lvl", "Bangkok\\trailer.mps", 0, "Movies\\trailers\\bangk_tr.xav"},
    {"Switz1.lvl", "Switz\\trailer.mps", 1, "Movies\\trailers\\alps_tr.xav"},
    {"egypt.lvl", "Egypt\\trailer.mps", 0, "Movies\\trailers\\egypt_tr.xav"},
    {"Monaco4.lvl", "Monaco\\trailer.mps", 0, "Movies\\trailers\\monac_tr.xav"},
};
} // namespace

// Gives null for a film outside 0 to 5, as GetTrailerLevel does.
const char* CTrailerState::GetTrailerMission(int iFilm) {
    return iFilm >= 0 && iFilm < 6 ? kTrailers[iFilm].pszMission : nullptr;
}

const char* CTrailerState::GetTrailerLevel(int iFilm) {
    return iFilm >= 0 && iFilm < 6 ? kTrailers[iFilm].pszLevel : nullptr;
}

// Has to run before the level load is started, since it points the level list at the trailer's
// level and mission. A refused film leaves the file name empty and the level list untouched.
// OnFinish switches trailer mode off again.
bool CTrailerState::SelectTrailer(int iFilm) {
    m_szFilename[0] = 0;
    if (iFilm < 0 || iFilm >= 6) return false;
    const TrailerRow& row = kTrailers[iFilm];
    gs_LevelList.EnableTrailerMode(1, row.uSnow, row.pszLevel, row.pszMission);
    // The streamer takes the movie by its full disc name, as it takes every other stream.
    CreateFilename(m_szFilename, row.pszMovie, sizeof m_szFilename);
    return true;
}

DWORD CTrailerState::OnInitialise(void*, DWORD dwFilm) {
    g_pSystem->ResetWorld();
    m_bBegun = m_bInGame = m_bSnapshotReady = m_bInitializeSnapshot = false;
    m_iTrailerSlot = 0;
    // Minus one means the movie has not been started, and OnUpdate does nothing while it lasts.
    // Zero and above counts the updates spent waiting for it to begin.
    m_iStartWait = -1;
    m_TrailerID = static_cast<int>(dwFilm);
    if (!SelectTrailer(m_TrailerID)) {
        PostFrontendNotice(FE_NOTICE_TRAILER_UNPLAYABLE);
        std::printf("CTrailerState: film %d has no trailer\n", m_TrailerID);
        return 0;
    }
    m_pInGameState = new CTrailerGameState;
    if (!m_pInGameState) {
        std::printf("CTrailerState: no room for the trailer's world part\n");
        return 0;
    }
    // The ID is set by hand because this object is not created through SetGameState.
    m_pInGameState->m_dwID = GS_CTrailerGameState;
    SetGameState(GS_CLoadLevelState, nullptr, 0);
    return 1;
}

// Only asks for the state's removal and logs the reason, if there is one; the teardown is in
// OnFinish.
void CTrailerState::End(const char* pszWhy) {
    if (pszWhy) std::printf("CTrailerState: %s\n", pszWhy);
    g_bRemoveGameState = 1;
}

// Drops both flags as well, so that OnFinish does not finish the same clip a second time after the
// player has skipped the movie.
void CTrailerState::FinishWorldPart() {
    m_bInGame = false;
    m_bSnapshotReady = false;
    if (m_pInGameState) m_pInGameState->OnFinish();
}

// The loading chain: level, then mission, then the checks and the movie. Any other state giving
// focus back ends the trailer.
void CTrailerState::OnFocusState(DWORD dwStateLost, DWORD) {
    CMission* pMission = CMission::GetInstance();
    switch (dwStateLost) {
    case GS_CLoadLevelState: SetGameState(GS_CLoadMission, nullptr, 0); return;
    case GS_CLoadMission: break;
    default: End(nullptr); return;
    }
    if (!pMission->HasLoaded()) {
        cLoadingScreen.Shutdown();
        PostFrontendNotice(FE_NOTICE_TRAILER_UNPLAYABLE);
        return End("the trailer mission did not load");
    }
    const eFilms eFilm = static_cast<eFilms>(m_TrailerID);
    // The front end says why there is no trailer: no career to take it from, a file that does not
    // read back, or (below) a career that has not yet shot every clip.
    FE_NOTICE eNotice = FE_NOTICE_TRAILER_NOT_READY;
    // Tested left to right, so the card is asked only when a career with a name is loaded.
    if (!felink::IsCareerValid() || !Career.PlayerName[0] || !CareerIsOnCard(Career.PlayerName)) {
        // Nothing to ask the card for: no career is loaded or on the card.
        std::printf("CTrailerState: no career on the card to take the film's clips from\n");
        eNotice = FE_NOTICE_TRAILER_NO_CAREER;
    } else if (const eMCStatus eLoaded = g_careerSaver.LoadTrailer(Career.PlayerName, eFilm); eLoaded != mcOK) {
        // A failed load does not end the state here. It only chooses the notice; the clip count
        // below decides whether there is a trailer.
        std::printf("CTrailerState: the film's clips did not load\n");
        if (eLoaded == mcCorruptData || eLoaded == mcCardError) eNotice = FE_NOTICE_TRAILER_DAMAGED;
    }
    // Every slot needs its clip: with 3 clips for 5 slots, the notice is posted and the state
    // ends. A load that succeeds with too few clips keeps the "not ready" notice.
    const int nSlots = CMission::GetMovieSlotCount(eFilm);
    if (nSlots != pMission->GetTrailerClipCount()) {
        PostFrontendNotice(eNotice);
        char why[96];
        std::snprintf(why, sizeof why, "%d of the film's %d clips are on the card; no trailer", pMission->GetTrailerClipCount(), nSlots);
        cLoadingScreen.Shutdown();
        return End(why);
    }
    // Replays stay off except while a clip has the picture.
    EnableReplays(0);
    m_Sound.Initialise(true);
    if (!g_pPhysicsEngine) {
        g_pSystem->CreatePhysicsEngine(kExtraDynamicObjects, 0, true);
        // Deciding every pair of the mission's objects takes long: the movie is kept fed meanwhile.
        if (g_pPhysicsEngine) phInitialiseBroadPhase(g_pPhysicsEngine, &XAVStr::OhMyGod);
    }
    // The loading screen covers the physics setup too, and goes just before the movie is opened.
    cLoadingScreen.Shutdown();
    if (!gs_pXAVStr || !gs_pXAVStr->set_file(m_szFilename, 0, 12288)) {
        char why[200];
        std::snprintf(why, sizeof why, "the trailer movie %s does not open", m_szFilename);
        PostFrontendNotice(FE_NOTICE_TRAILER_UNPLAYABLE);
        return End(why);
    }
    gs_pXAVStr->video(true);
    gs_pXAVStr->play();
    // Lets OnUpdate start watching the movie.
    m_iStartWait = 0;
}

void CTrailerState::OnUpdate() {
    XAVStr* pStream = gs_pXAVStr;
    if (!pStream || m_iStartWait < 0) return;
    if (pStream->playing(nullptr)) {
        // Stays set once the movie has been seen playing, which tells a movie that has ended from
        // one that has not started yet.
        m_bBegun = true;
        if (g_pSystem->m_PadAccess.IsPresent(PST_PAD1) && (GetMenuInput(PST_PAD1) & kMenuStart)) {
            // A clip playing or waiting for the picture is finished before the state goes.
            if (m_bInGame || m_bSnapshotReady) FinishWorldPart();
            pStream->stop();
            pStream->video(false);
            return End(nullptr);
        }
    } else if (!m_bBegun && ++m_iStartWait > START_WAIT) {
        // Waiting on a movie that never starts would leave the screen empty for ever.
        char why[200];
        std::snprintf(why, sizeof why, "the trailer movie %s did not start", m_szFilename);
        PostFrontendNotice(FE_NOTICE_TRAILER_UNPLAYABLE);
        return End(why);
    }
    // An update either runs the current clip or prepares the next one, not both.
    if (m_bInGame) {
        m_Sound.Update();
        m_pInGameState->OnUpdate();
    } else if (m_bInitializeSnapshot) {
        m_bInitializeSnapshot = false;
        const int iClip = Career.GetTrailerClipID(m_iTrailerSlot);
        CMission* pMission = CMission::GetInstance();
        // The mission is set up for the clip before the world part initialises on it. The clip
        // then waits, ready but not shown, until OnInGameTrailerBegin.
        if (pMission->PrepareTrailerClip(m_TrailerID, m_iTrailerSlot, iClip)) {
            // The world part is entered here, not through the state stack.
            hw::census::Note("state", "CTrailerGameState");
            m_pInGameState->OnInitialise(nullptr, static_cast<DWORD>(iClip));
            m_pInGameState->OnBegin();
            m_bSnapshotReady = true;
        } else {
            std::printf("CTrailerState: slot %d's clip %d cannot be played; the movie keeps the picture\n", m_iTrailerSlot, iClip);
        }
        // The slot advances even when its clip could not be prepared, so later clips keep their
        // places in the movie: if slot 2 fails, the next request still prepares slot 3.
        ++m_iTrailerSlot;
    }
    // Asked again after the clip's work, so a movie that has just run out ends the state in this
    // same update.
    if (m_bBegun && !pStream->playing(nullptr)) End(nullptr);
}

// Ignored when no clip is ready, which leaves the picture with the movie.
void CTrailerState::OnInGameTrailerBegin() {
    if (!m_bSnapshotReady) return;
    CMission::GetInstance()->ActivateTrailer(1);
    EnableReplays(1);
    m_bSnapshotReady = false;
    m_bInGame = true;
    hw::trace::Report("CTrailerState: clip %d has the picture from game frame %u\n", CMission::GetInstance()->GetCurrentTrailerClip(),
                static_cast<unsigned>(CBase::GetGameFrame()));
}

void CTrailerState::OnInGameTrailerEnd() {
    if (m_bInGame) {
        hw::trace::Report("CTrailerState: clip %d gives the picture back at game frame %u\n",
                    CMission::GetInstance()->GetCurrentTrailerClip(), static_cast<unsigned>(CBase::GetGameFrame()));
        m_bInGame = false;
        cancelRendering();
        if (m_pInGameState) m_pInGameState->OnFinish();
        EnableReplays(0);
        CMission::GetInstance()->ActivateTrailer(0);
    }
    // Set even when no clip was playing: that is how the first clip, slot 0, gets requested.
    m_bInitializeSnapshot = true;
}

void CTrailerState::OnRender3D(CBasicRenderer* pRenderer) {
    if (m_bInGame && m_pInGameState) m_pInGameState->OnRender3D(pRenderer);
}

void CTrailerState::OnRender2D(CBasicRenderer* pRenderer) {
    if (m_bInGame && m_pInGameState) m_pInGameState->OnRender2D(pRenderer);
    // The movie is updated on every 2D pass, after the clip's own drawing, even while a clip has
    // the picture.
    if (gs_pXAVStr) gs_pXAVStr->UpdateUsingGameRenderer(&m_gameSubtitles);
}

DWORD CTrailerState::OnFinish() {
    // Covers a clip that was prepared but not yet shown, and comes before the world part is
    // deleted and the mission's trailer and physics engine go.
    if (m_bInGame || m_bSnapshotReady) FinishWorldPart();
    if (gs_pXAVStr) {
        gs_pXAVStr->stop();
        gs_pXAVStr->video(false);
    }
    if (m_iStartWait >= 0) m_Sound.Shutdown();
    EnableReplays(0);
    // Undoes SelectTrailer, so that later level loads are not taken for a trailer.
    gs_LevelList.EnableTrailerMode(0, 0, nullptr, nullptr);
    delete m_pInGameState;
    m_pInGameState = nullptr;
    CMission::GetInstance()->ClearTrailer();
    g_pSystem->DestroyPhysicsEngine();
    return 0;
}
