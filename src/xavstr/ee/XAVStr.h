// The movie and music streamer. The stream player on the I/O processor ("xavstrm.irx") reads the
// stream files, plays their sound and pushes the compressed pictures into main memory; the
// streamer drives it by remote calls, queues what it pushes, has each picture decoded and shows
// it with the movie display at 25 pictures a second on both video standards. One instance exists
// (gs_pXAVStr), made at start-up; the game states open, play, pause and stop files through it and
// the main loop updates it once a frame.
#pragma once

#include "Sound/ee/RPCClient.h"
#include "System/Heap/HeapNew.h"
#include "xavstr/ee/XAVStrPictures.h"

class CmdServer;
class FrameQueue;

enum DriveMode { DRV_MODE_CD = 1, DRV_MODE_DVD = 2 };
enum DisplayMode { DISP_MODE_NTSC = 2, DISP_MODE_PAL = 3 };
// Bits of the option word of a pushed command.
enum XAVStrCmdOpt : unsigned int {
    FRAME_MASK = 0xF,
    EOS_MASK = 0x10,
    VSTATE_MASK = 0x20,
    VSCHNG_MASK = 0x40,
    ULCHNG_MASK = 0x80,
    ULEVEL_MASK = 0xFFFF0000u,
};

class XAVStr {
    KV_HEAP_NEW
public:
    // The stream player's calls (inside the class: the sound module's calls share these names).
    enum XAVStrRPCCommand {
        RPC_Q_VER = 0,
        RPC_INIT = 1,
        RPC_PLAY = 2,
        RPC_STOP = 3,
        RPC_VIDEO = 4,
        RPC_AUDIO = 5,
        RPC_PAUSE = 6,
        RPC_AUSTR = 7,
        RPC_EXIT = 8,
        RPC_VOL = 9,
        RPC_FNAME = 0x9000,
    };
    static constexpr unsigned int kServer = 0x7F7F7F7F;
    static constexpr int kModuleVersion = 257;
    static constexpr unsigned int kKeepAliveCycles = 4915200; // 1/60 s of the cycle counter

    // Told the new picture state whenever it changes.
    typedef int (*VideoStateCback)(bool bVideoOn);

    XAVStr(int iDriveMode, int iDisplayMode);
    ~XAVStr();
    XAVStr(const XAVStr&) = delete;
    XAVStr& operator=(const XAVStr&) = delete;

    // Opens a file, stopping the one open. With limit_gs the display is left alone and pictures
    // go to the video-memory block address uVramAddr.
    bool set_file(const char* pszName, bool limit_gs, unsigned int uVramAddr);
    bool play();
    bool stop();
    // False, and nothing sent, when the state does not change.
    bool video(bool bOn);
    bool audio(bool bOn);
    bool pause(bool bOn);
    bool set_audio_stream(int n);
    bool set_vol(float fVolume);
    VideoStateCback set_vstate_cback(VideoStateCback pCallback);
    // The per-frame step: false when nothing ran (no file, or its end reached).
    bool update();
    bool query_dims(int* pHeight, int* pWidth);
    int query_audio_streams() const { return audio_streams; }
    // True while a file is open and its stream runs; *pbStarted: a picture was shown since play.
    static bool playing(bool* pbStarted);
    // Keeps a movie going through long loading work (called from it).
    static void OhMyGod();
    // Draws the subtitles of a movie whose pictures are off through the game's renderer.
    void UpdateUsingGameRenderer(CGSWrapper* r);
    static void on_dma(void* pHeader);
    static void subtitleCallback(short n);

private:
    int call(int iCmd, unsigned int uArg);
    static void empty_queue();
    void close_file();

    RPCClient<kServer>* rpcc;
    CmdServer* cmds;
    bool limit_gs;
    int vhgt, vwid;
    signed char stall[5];
    signed char iter;
    int audio_streams;

    static VideoStateCback vstate_cb;
    static IPUDecoder* ipudec;
    static FrameQueue* frmq;
    static GSDisp* gsd;
    static volatile bool valid;
    static volatile bool eos;
    static volatile bool video_pb;
    static volatile bool bQueuedClear;
    static volatile bool bQueuedVStateCB;
    static volatile bool bActuallyPlaying;
    static sceIpuRGB32* decoded_mb;
};

extern XAVStr* gs_pXAVStr;
