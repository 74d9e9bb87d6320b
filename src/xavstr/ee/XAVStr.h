// TEMPORARY stand-in for the movie and music streamer: constructed at start-up and serviced every
// tick, but it never plays, so the movie picture only changes when video() is called. Replaced by
// the streaming subsystem's own XAVStr.
#pragma once

#include "System/Heap/HeapNew.h"

class XAVStr {
    KV_HEAP_NEW
public:
    // Called whenever the movie picture is switched on or off.
    typedef int (*vstate_cback)(bool bVideoOn);

    XAVStr(int iDriveMode, int iDisplayMode);
    ~XAVStr();

    void update();
    // Switches the picture on or off, then tells the video-state callback.
    void video(bool bOn);
    // Returns the previous callback.
    vstate_cback set_vstate_cback(vstate_cback pCallback);
    bool playing(bool* pbPaused);
    void stop();
    // The stream's music volume, 0 ... 1.
    void set_vol(float fVolume);
    float get_vol() const { return m_fVolume; }
    static void OhMyGod();

private:
    vstate_cback m_pVStateCallback;
    bool m_bVideoOn;
    float m_fVolume = 1.0f;
};

// The program's one streamer, made at start-up.
extern XAVStr* gs_pXAVStr;
