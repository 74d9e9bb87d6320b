// CGameStateSound: the in-play states' music and sound set-up. It sets the buses and the stream
// volume from the options, picks the level music of the mission being played and keeps it
// looping by restarting it whenever it stops; a trailer brings its own sound and gets no music.
// While it plays, the sound administrator exists and the sound camera follows the game camera.
#pragma once

#include "system/Types.h"

class CGameStateSound {
public:
    void Initialise(bool bTrailer);
    // Names the music file and stream of the current (or replayed) level and mission.
    void SelectMusicTrack();
    void Update();
    void Shutdown();

    int m_iMusicStream = 0;
    char m_szMusicFilename[64] = {};
    bool m_bTrailer = false;

    static const char* const ms_szPlaceholder;
};
