// TEMPORARY stand-in for the movie and music streamer: constructed at start-up and serviced every
// tick. A stream "plays" only for the number of updates a test or tool gave its file name
// (SetPlayLength); any other file is missing: set_file fails and nothing plays. The movie picture
// only changes when video() is called. Replaced by the streaming subsystem's own XAVStr.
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
    // True while the stream plays; *pbActually (when given) is true on updates on which it
    // really advanced.
    bool playing(bool* pbActually);
    // False (nothing set) for a file with no play length.
    bool set_file(const char* pszName, int iAudioStream, int iBufferSize);
    void set_vol(float fVolume);
    void set_audio_stream(int iStream);
    int get_audio_stream() const { return m_iAudioStream; }
    float get_vol() const { return m_fVolume; }
    void play();
    void stop();
    // A paused stream keeps its place and counts as playing; it advances again once un-paused.
    void pause(bool bPause);
    bool is_paused() const { return m_bPaused; }
    const char* get_file() const { return m_szFile; }
    static void OhMyGod();

    // Stand-in control: how many updates the named file plays (0 forgets it); names match
    // without regard to case.
    static void SetPlayLength(const char* pszName, int iUpdates);
    static void ClearPlayLengths();

private:
    vstate_cback m_pVStateCallback;
    bool m_bVideoOn;
    bool m_bPlaying = false;
    bool m_bAdvanced = false;
    bool m_bPaused = false;
    int m_iRemaining = 0;
    float m_fVolume = 1.0f;
    int m_iAudioStream = 0;
    char m_szFile[260] = {};
};

extern XAVStr* gs_pXAVStr;
