// CGameStateSound: the in-play states' music and sound set-up. It sets the buses and the stream
// volume from the options, picks the level music of the mission being played and keeps it
// looping by restarting it whenever it stops; a trailer brings its own sound and gets no music.
// While it plays, the sound administrator exists and the sound camera follows the game camera.
#pragma once

#include "system/Types.h"

class CGameStateSound {
public:
    CGameStateSound() = default;
    CGameStateSound(const CGameStateSound&) = delete;
    CGameStateSound& operator=(const CGameStateSound&) = delete;
    ~CGameStateSound();

    void Initialise(bool bTrailer);
    // Names the music file and stream of the current (or replayed) level and mission.
    void SelectMusicTrack();
    void Update();
    void Shutdown();
    // The music restarted when it has stopped (it loops by restart); nothing for a trailer.
    void LoopMusic();
    // The same for the set-up whose music is playing, if any: the score screen keeps the tune going
    // once the play below it has stopped updating.
    static void LoopPlayingMusic();

    int m_iMusicStream = 0;
    char m_szMusicFilename[64] = {};
    bool m_bTrailer = false;

    static const char* const ms_szPlaceholder;

private:
    static CGameStateSound* ms_pPlaying; // the set-up between Initialise and Shutdown, or null
};
