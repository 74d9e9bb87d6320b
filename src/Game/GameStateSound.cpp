#include "Game/GameStateSound.h"

#include <cstdlib>
#include <cstring>

#include "Frontend/UserOptions.h"
#include "Game/LevelList.h"
#include "Mission/Mission.h"
#include "Sound/ee/SoundAdmin.h"
#include "SoundObj/SoundObj.h"
#include "System/FileName.h"
#include "xavstr/ee/XAVStr.h"

const char* const CGameStateSound::ms_szPlaceholder = "audio\\placehld.xav";
CGameStateSound* CGameStateSound::ms_pPlaying = nullptr;

CGameStateSound::~CGameStateSound() {
    if (ms_pPlaying == this) ms_pPlaying = nullptr;
}

void CGameStateSound::Initialise(bool bTrailer) {
    m_bTrailer = bTrailer;
    // The buses are set through a holder of the driver made for the call: a state made without
    // a disc (as tests make them) then holds no driver.
    SoundBusVolume()(2, GetEffectsVolume());
    SoundBusVolume()(1, GetVoiceVolume());
    if (gs_pXAVStr) gs_pXAVStr->set_vol(GetMusicVolume());
    if (!m_bTrailer) {
        SelectMusicTrack();
        // A missing music file is harmless: the play goes on in silence.
        if (gs_pXAVStr && gs_pXAVStr->set_file(m_szMusicFilename, 0, 12288)) gs_pXAVStr->set_audio_stream(m_iMusicStream);
    }
    SoundAdmin::get(SoundAdmin::IN_GAME);
    ms_pPlaying = this;
}

void CGameStateSound::SelectMusicTrack() {
    // A replay plays the music of the stunt it recorded, wherever the level list stands.
    const CMission* pMission = CMission::GetInstance();
    const char* pszName = pMission->IsRecording()
                              ? gs_LevelList.GetMusicName(-1, -1)
                              : gs_LevelList.GetMusicName(pMission->GetReplayLevel(), pMission->GetReplayMission());
    char szBase[64];
    m_iMusicStream = 0;
    if (pszName && *pszName) {
        const char* caret = std::strchr(pszName, '^');
        size_t n = caret ? static_cast<size_t>(caret - pszName) : std::strlen(pszName);
        if (n >= sizeof szBase) n = sizeof szBase - 1;
        std::memcpy(szBase, pszName, n);
        szBase[n] = 0;
        if (caret) m_iMusicStream = std::atoi(caret + 1);
    } else {
        std::strcpy(szBase, ms_szPlaceholder);
    }
    if (!CreateFilename(m_szMusicFilename, szBase, sizeof m_szMusicFilename)) m_szMusicFilename[0] = 0;
}

void CGameStateSound::Update() {
    sndCamera.Update();
    LoopMusic();
}

void CGameStateSound::LoopPlayingMusic() {
    if (ms_pPlaying) ms_pPlaying->LoopMusic();
}

void CGameStateSound::LoopMusic() {
    if (m_bTrailer || !gs_pXAVStr) return;
    if (gs_pXAVStr->playing(nullptr)) return;
    // The music loops by restart.
    gs_pXAVStr->stop();
    if (gs_pXAVStr->set_file(m_szMusicFilename, 0, 12288)) {
        gs_pXAVStr->set_audio_stream(m_iMusicStream);
        gs_pXAVStr->play();
    }
}

void CGameStateSound::Shutdown() {
    if (ms_pPlaying == this) ms_pPlaying = nullptr;
    if (!m_bTrailer && gs_pXAVStr) gs_pXAVStr->stop();
    SoundObjBase::list_delete_self_deletes();
    SoundAdmin::release();
}
