#include "Game/MoviePlayerState.h"


#include "Frontend/UserOptions.h"
#include "Game/GameStateIds.h"
#include "System/ContentFault.h"
#include "System/FileName.h"
#include "System/Input.h"
#include "System/System.h"
#include "xavstr/ee/XAVStr.h"
#include "hw/census.h"

IMPLEMENT_GAMESTATE(MoviePlayerState)

bool MoviePlayerState::bCountryIntro = false;

namespace {
constexpr unsigned kMenuStart = 0x100;
constexpr unsigned kMenuCross = 0x001;
// A stop that the streamer does not take at once is asked again, but not for ever.
constexpr int kStopAttempts = 64;
} // namespace

MoviePlayerState::~MoviePlayerState() = default;

const char* MoviePlayerState::MovieFile(DWORD dwMovie) {
    switch (dwMovie) {
    case MOVIE_OUTRO: return "MOVIES\\OUTRO.XAV";
    case MOVIE_LICENSE: return "MOVIES\\LICENSE.XAV";
    case MOVIE_ROLLING:
    case MOVIE_ROLLING2: return "MOVIES\\ROLLING.XAV";
    default: return "";
    }
}

DWORD MoviePlayerState::OnInitialise(void*, DWORD dwMovie) {
    MovieDecide(0, dwMovie);
    return 1;
}

void MoviePlayerState::MovieDecide(int, DWORD dwMovie) {
    iMinimumTime = 15;
    bAllowSkip = true;
    bAllowXSkip = false;
    switch (dwMovie) {
    case MOVIE_LICENSE:
        bAllowSkip = false;
        hw::census::Note("movie", "licence");
        break;
    case MOVIE_ROLLING:
    case MOVIE_ROLLING2:
        bAllowXSkip = true;
        hw::census::Note("movie", "rolling-demo");
        break;
    case MOVIE_OUTRO:
        bAllowXSkip = true;
        hw::census::Note("movie", "outro");
        bCountryIntro = false;
        break;
    default: break;
    }
    // The stream player is given the disc name, which the streamer looks up in the archive.
    const char* pszFile = MovieFile(dwMovie);
    if (!*pszFile || !CreateFilename(MovieName, pszFile, sizeof MovieName)) MovieName[0] = 0;
    if (!gs_pXAVStr) return;
    // A movie the disc should hold and does not is a fault of the disc; the streamer's own
    // refusals of a file that is there are its business. The first update then ends the state.
    if (*pszFile && !ContentFileOnDisc(pszFile)) ContentFault(pszFile, "%s", kContentNotOnDisc);
    gs_pXAVStr->set_file(MovieName, false, 12288);
    gs_pXAVStr->set_vol(GetMusicVolume());
    gs_pXAVStr->video(true);
    gs_pXAVStr->play();
}

void MoviePlayerState::OnUpdate() {
    XAVStr* pStream = gs_pXAVStr;
    if (!pStream) {
        g_bRemoveGameState = 1;
        return;
    }
    if (bAllowSkip && iMinimumTime == 0 && g_pSystem->m_PadAccess.IsPresent(PST_PAD1)) {
        const unsigned mask = bAllowXSkip ? (kMenuStart | kMenuCross) : kMenuStart;
        if (GetMenuInput(PST_PAD1) & mask) {
            for (int i = 0; i < kStopAttempts; ++i) {
                pStream->stop();
                pStream->video(false);
                if (!pStream->playing(nullptr)) break;
            }
        }
    }
    bool bActually = false;
    if (!pStream->playing(&bActually)) {
        pStream->stop();
        pStream->video(false);
        g_bRemoveGameState = 1;
        return;
    }
    if (bActually && iMinimumTime > 0) --iMinimumTime;
}

DWORD MoviePlayerState::OnFinish() {
    if (gs_pXAVStr) gs_pXAVStr->video(false);
    return 0;
}
