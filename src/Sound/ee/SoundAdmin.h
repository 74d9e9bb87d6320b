// The sound of a level or flyby while it plays: SoundAdmin brings up the impact, skid and (in
// game levels) pedestrian sound managers and keeps the reverb; DisableSounds and EnableSounds
// switch all game sound off and on around the score and flyby screens; CSoundCamera is the game
// camera's position as the sounds read it.
#pragma once

#include "SoundObj/SoundObj.h"
#include "system/Maths.h"
#include "system/Types.h"

class ISerialise;

enum eRevMode {
    eReverb_Room = 1,
    eReverb_StudioA = 2,
    eReverb_StudioB = 3,
    eReverb_StudioC = 4,
    eReverb_Hall = 5,
    eReverb_Space = 6,
    eReverb_Pipe = 9,
};

// Saved and restored as these three 32-bit words (12 bytes).
struct REVERB_SETTINGS {
    s32 on;
    s32 mode; // an eRevMode
    float intensity;
};
static_assert(sizeof(REVERB_SETTINGS) == 12);

class SoundAdmin : public SoundObjBase {
public:
    enum CreateParam { FLYBY = 0, IN_GAME = 1 };

    // The one administrator, made with p on first use (p is ignored when it exists).
    static SoundAdmin* get(int iCreateParam);
    static void release();
    static SoundAdmin* me;

    REVERB_SETTINGS* GetReverbSettings() { return &reverbSettings; }
    // Sends mode and intensity to the sound module, switches the reverb on or off, and keeps them.
    bool SetReverbSettings(const REVERB_SETTINGS* pSettings);
    // The 12-byte settings; reading them applies them.
    void Serialise(ISerialise& ar);

    REVERB_SETTINGS reverbSettings{0, eReverb_Room, 0.0f};

private:
    explicit SoundAdmin(int iCreateParam);
    ~SoundAdmin() override;
};

// Buses 1 and 2 silent, the sound objects paused, the driver's state pushed (every channel not
// marked unpausable pauses) and the self-deleting sounds gone; the streamer paused too when
// bStream is set, else it plays on.
void DisableSounds(bool bStream);
// The buses back to the options' volumes, and the streamer's too (and resumed) with bStream.
void EnableSounds(bool bStream);

class CSoundCamera {
public:
    // The current camera object's position, or the origin when there is none.
    void Update();
    const MAv3* GetPosition() const { return &camerapos; }
    MAv3 camerapos = MAv3(0.0f, 0.0f, 0.0f);
};

extern CSoundCamera sndCamera;
