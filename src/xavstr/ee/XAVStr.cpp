/*
 * Plays a movie stream delivered by a module on the IOP. Commands go out by RPC through call, and
 * chunks come back through on_dma, which queues them in frmq. Each update takes one chunk off the
 * queue, decodes its pictures into the display and shows the result. The order is set_file, play,
 * then update until it returns false, and stop. on_dma and update share the static flags: on_dma
 * leaves screen clears and state callbacks pending, and update carries them out.
 */
#include "xavstr/ee/XAVStr.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "hw/clock.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include "sce/kernel.h"
#include "sce/libdma.h"
#include "sce/libgraph.h"
#include "xavstr/ee/CmdServer.h"
#include "xavstr/ee/FrameQueue.h"
#include "xavstr/ee/GSDisp.h"
#include "hw/census.h"

// Static because on_dma gets nothing but a packet header, which makes this state common to all
// XAVStr objects.
XAVStr::VideoStateCback XAVStr::vstate_cb = nullptr;
IPUDecoder* XAVStr::ipudec = nullptr;
FrameQueue* XAVStr::frmq = nullptr;
GSDisp* XAVStr::gsd = nullptr;
volatile bool XAVStr::valid = false;
volatile bool XAVStr::eos = true;
volatile bool XAVStr::video_pb = true;
volatile bool XAVStr::bQueuedClear = false;
volatile bool XAVStr::bQueuedVStateCB = false;
volatile bool XAVStr::bActuallyPlaying = false;
sceIpuRGB32* XAVStr::decoded_mb = nullptr;

namespace {

constexpr int kReplyBytes = 256;
constexpr int kNameRecordBytes = 64;
const XAVStrPictures& Pics() { return XAVStrGetPictures(); }

// The name record: the archive's "path:sector:size" when its directory knows the file, else the
// name as given. The look-up drops the device prefix (8 characters, "cdrom0:\") and the version
// suffix (";1"); a name too short for both, or a record that does not fit its 64 bytes, is no
// name (false).
bool BuildNameRecord(const char* pszName, char (&record)[kNameRecordBytes]) {
    const size_t uLen = std::strlen(pszName);
    if (uLen < 10) return false;
    const std::string stripped(pszName + 8, uLen - 10);
    char szArchive[IMG_DISC_NAME_SIZE] = {};
    unsigned uSector = 0, uSize = 0;
    int n;
    if (IMGGetXAVFileInformation(stripped.c_str(), szArchive, &uSector, &uSize))
        n = std::snprintf(record, sizeof record, "%s:%d:%d", szArchive, static_cast<int>(uSector), static_cast<int>(uSize));
    else
        n = std::snprintf(record, sizeof record, "%s", pszName);
    // snprintf returns the length it wanted to write, so 64 or more means the record was cut.
    return n > 0 && n < kNameRecordBytes;
}

} // namespace

// The default stall of one vertical blank plus the display's own makes two a picture, which is 25
// a second at 50 Hz. The module must report exactly kModuleVersion before RPC_INIT is sent; on any
// failure rpcc ends up null, and call then returns 0. The display is made in either case.
XAVStr::XAVStr(int iDriveMode, int iDisplayMode)
    : rpcc(nullptr), cmds(nullptr), limit_gs(false), vhgt(0), vwid(0), stall{1, 1, 1, 1, 1}, iter(0), audio_streams(0) {
    hw::trace::Record("XAVStr(" + std::to_string(iDriveMode) + "," + std::to_string(iDisplayMode) + ")");
    if (iDisplayMode == DISP_MODE_NTSC) {
        // 3, 2, 3, 2, 2 vertical blanks a picture with the display's own wait: 25 a second at 60 Hz.
        const signed char ntsc[5] = {2, 1, 2, 1, 1};
        std::memcpy(stall, ntsc, sizeof stall);
    }
    // Room for one macroblock, 16 x 16 pixels of 4 bytes; allocated once and reused by later
    // objects.
    if (!decoded_mb) decoded_mb = static_cast<sceIpuRGB32*>(hw::StaticAlloc(1024, 64, "decoded_mb"));
    rpcc = new RPCClient<kServer>();
    if (rpcc) rpcc->sbuff = static_cast<int*>(HeapAllocate(kReplyBytes, 64, __LINE__, "rpc_client.h"));
    if (rpcc && rpcc->sbuff) {
        rpcc->init();
        const int iVersion = call(RPC_Q_VER, 0);
        if (iVersion == kModuleVersion) {
            call(RPC_INIT, static_cast<unsigned int>(iDriveMode));
        } else {
            std::printf("XAVStr: version coflict; module is v%d.%d\nget the right one", (iVersion >> 8) & 0xFF, iVersion & 0xFF);
            // Without a module that speaks this protocol every operation reports failure.
            HeapFree(rpcc->sbuff, __LINE__, "rpc_client.h");
            delete rpcc;
            rpcc = nullptr;
        }
    } else if (rpcc) {
        delete rpcc;
        rpcc = nullptr;
    }
    video_pb = true;
    eos = true;
    vstate_cb = nullptr;
    valid = false;
    bQueuedVStateCB = false;
    bQueuedClear = false;
    bActuallyPlaying = false;
    gsd = Pics().newDisplay(iDisplayMode);
}

// RPC_EXIT is answered before close_file frees the queue that on_dma fills.
XAVStr::~XAVStr() {
    if (rpcc) call(RPC_EXIT, 0);
    close_file();
    Pics().deleteDisplay(gsd);
    gsd = nullptr;
    if (rpcc) {
        HeapFree(rpcc->sbuff, __LINE__, "rpc_client.h");
        delete rpcc;
    }
    valid = false;
    eos = true;
}

// The first wait keeps an earlier request from having its argument in sbuff overwritten; the
// second makes the result available. Without a module the answer is 0, which callers report as
// failure.
int XAVStr::call(int iCmd, unsigned int uArg) {
    if (!rpcc) return 0;
    rpcc->wait_for_res();
    rpcc->sbuff[0] = static_cast<int>(uArg);
    rpcc->send(iCmd);
    rpcc->wait_for_res();
    return rpcc->result();
}

void XAVStr::empty_queue() {
    if (frmq)
        while (frmq->pop() > 0) {}
}

// cmds goes before frmq, because the handler it was given pushes into that queue.
void XAVStr::close_file() {
    Pics().deleteDecoder(ipudec);
    ipudec = nullptr;
    delete cmds;
    cmds = nullptr;
    delete frmq;
    frmq = nullptr;
}

// Closes the previous file first, so a failure leaves no stream open. The module's result is the
// largest chunk size: 0 is a failure, and 16 is taken as a stream without pictures, for which
// neither decoder nor queue is made. With bLimitGs the macroblocks go to uVramAddr, and the
// display is neither cleared nor prepared.
bool XAVStr::set_file(const char* pszName, bool bLimitGs, unsigned int uVramAddr) {
    hw::trace::Record(std::string("XAVStr::set_file(") + (pszName ? pszName : "") + "," + (bLimitGs ? "1" : "0") + ")");
    stop();
    limit_gs = bLimitGs;
    if (!pszName || !rpcc) return false;
    if (!limit_gs) Pics().loadSubtitles(gsd, pszName);

    char record[kNameRecordBytes] = {};
    if (!BuildNameRecord(pszName, record)) {
        // An empty name is a movie the disc does not have: it plays nothing, without a fault.
        if (*pszName) std::printf("XAVStr: cannot open \"%s\": the name does not fit\n", pszName);
        Pics().end(gsd);
        valid = false;
        return false;
    }
    rpcc->send(RPC_FNAME, record);
    rpcc->wait_for_res();
    const int* reply = rpcc->iop_data();
    const int iBufSize = rpcc->result();
    if (iBufSize == 0) {
        Pics().end(gsd);
        valid = false;
        return false;
    }
    audio_streams = reply[4];
    const int iWidth = reply[1], iHeight = reply[2];
    if (iBufSize == 16) {
        video_pb = false;
        close_file();
    } else {
        // Tested before the decoder and the queue exist, so stopping the module is enough to back
        // out.
        if (const char* pszWhy = GSDisp::pictureFault(Pics().maxHeight(gsd), iWidth, iHeight)) {
            std::printf("XAVStr: \"%s\" has %d x %d pictures, which the display cannot show: %s\n", pszName, iWidth,
                        iHeight, pszWhy);
            call(RPC_STOP, 0);
            Pics().end(gsd);
            valid = false;
            return false;
        }
        ipudec = Pics().newDecoder(iWidth, iHeight);
        if (!limit_gs) {
            Pics().cls(gsd);
            Pics().init(gsd, pszName, decoded_mb, iWidth, iHeight);
        } else {
            Pics().set_vram_addr(gsd, uVramAddr);
        }
        frmq = new FrameQueue(iBufSize + 16);
    }
    cmds = new CmdServer(&XAVStr::on_dma, iBufSize);
    // Chunks the heap cannot buffer would be dropped: the sound would play under a still screen.
    if (!CmdServer::buffersReady() || (frmq && !frmq->holdsChunks())) {
        std::printf("XAVStr: \"%s\" has chunks of up to %d bytes, which the heap cannot buffer\n", pszName, iBufSize);
        call(RPC_STOP, 0);
        close_file();
        Pics().end(gsd);
        valid = false;
        return false;
    }
    // Stays true until play, so on_dma drops chunks and update returns false in the meantime.
    eos = true;
    vhgt = iHeight;
    vwid = iWidth;
    valid = true;
    hw::census::Note("xav-stream", pszName);
    return true;
}

// The flags are set before RPC_PLAY goes out: chunks may arrive before the reply, and on_dma drops
// them while eos is true.
bool XAVStr::play() {
    hw::trace::Record("XAVStr::play");
    if (!valid || !rpcc) return false;
    if (video_pb && !limit_gs)
        Pics().cls(gsd);
    else
        FlushCache(0);
    bQueuedClear = false;
    bQueuedVStateCB = false;
    eos = false;
    return call(RPC_PLAY, 0) > 0;
}

// The subtitles are released even when no file is open. For an open one the module answers
// RPC_STOP before its decoder and queue are freed.
bool XAVStr::stop() {
    hw::trace::Record("XAVStr::stop");
    Pics().end(gsd);
    if (!valid) return false;
    call(RPC_STOP, 0);
    close_file();
    eos = true;
    valid = false;
    bQueuedClear = false;
    bQueuedVStateCB = false;
    bActuallyPlaying = false;
    return true;
}

// Returns false when the state is already as asked. The request is sent by hand instead of through
// call, so that the queue is emptied and the callback runs before the wait for the reply. Without
// a decoder video_pb stays false even for bOn, and the callback is told that state, not the
// request.
bool XAVStr::video(bool bOn) {
    hw::trace::Record(std::string("XAVStr::video(") + (bOn ? "1" : "0") + ")");
    if (bOn == video_pb) return false;
    bQueuedClear = false;
    bQueuedVStateCB = false;
    if (!limit_gs) Pics().cls(gsd);
    if (rpcc) {
        rpcc->wait_for_res();
        rpcc->sbuff[0] = bOn ? 1 : 0;
        rpcc->send(RPC_VIDEO);
    }
    video_pb = bOn && ipudec;
    if (!video_pb) empty_queue();
    if (vstate_cb) vstate_cb(video_pb);
    if (!rpcc) return false;
    rpcc->wait_for_res();
    return rpcc->result() > 0;
}

bool XAVStr::audio(bool bOn) { return call(RPC_AUDIO, bOn ? 1 : 0) != 0; }

bool XAVStr::pause(bool bOn) {
    hw::trace::Record(std::string("XAVStr::pause(") + (bOn ? "1" : "0") + ")");
    if (!valid) return false;
    return call(RPC_PAUSE, bOn ? 1 : 0) > 0;
}

// audio_streams comes from the reply in set_file and is 0 before that, so every n is refused until
// then.
bool XAVStr::set_audio_stream(int n) {
    hw::trace::Record("XAVStr::set_audio_stream(" + std::to_string(n) + ")");
    if (n < 0 || n >= audio_streams) return false;
    return call(RPC_AUSTR, static_cast<unsigned int>(n)) > 0;
}

bool XAVStr::set_vol(float fVolume) {
    char text[48];
    std::snprintf(text, sizeof text, "XAVStr::set_vol(%.2f)", fVolume);
    hw::trace::Record(text);
    if (!(fVolume > 0.0f)) fVolume = 0.0f; // NaN too
    if (fVolume > 1.0f) fVolume = 1.0f;
    // The fraction is cut off: 0.5 gives 8191 and 1.0 gives 16383.
    return call(RPC_VOL, static_cast<unsigned int>(fVolume * 16383.0f)) > 0;
}

XAVStr::VideoStateCback XAVStr::set_vstate_cback(VideoStateCback pCallback) {
    hw::trace::Record("XAVStr::set_vstate_cback");
    VideoStateCback pOld = vstate_cb;
    vstate_cb = pCallback;
    return pOld;
}

// Handles at most one chunk a call. Once eos is set it returns false straight away, even with
// chunks still queued.
bool XAVStr::update() {
    hw::trace::Record("XAVStr::update");
    if (eos || !valid) {
        if (ipudec && !limit_gs) Pics().end(gsd);
        return false;
    }
    // These waits come before the look at the queue, so they run even when no chunk is ready.
    if (video_pb && !limit_gs) {
        for (int i = 0; i < stall[iter]; ++i) Pics().vsync(gsd);
        iter = static_cast<signed char>((iter + 1) % 5);
    }
    char* pData = nullptr;
    int iSize = 0, iFrames = 0;
    // head leaves the chunk in the queue, as the decoder reads it in place; it is popped after its
    // last picture.
    if (frmq && frmq->head(&pData, &iSize, &iFrames)) {
        if (video_pb && ipudec) {
            Pics().input(ipudec, pData, iSize, iFrames);
            int iCount = 0;
            // The pictures of a chunk land in the same picture area, so of two only the second is
            // seen. iCount still passes 2 to display, which keeps the subtitle clock in step.
            while (Pics().queued_frames(ipudec) > 0) {
                if (!Pics().decode(ipudec, gsd, decoded_mb)) {
                    std::printf("XAVStr: a picture did not decode; the stream stops\n");
                    // DMA is reset first: a stalled transfer may still point at the chunk and the
                    // tag array, which the next calls give up.
                    sceDmaReset(1);
                    sceGsResetPath();
                    empty_queue();
                    stop();
                    return false;
                }
                ++iCount;
                bActuallyPlaying = true;
            }
            if (!limit_gs) Pics().display(gsd, true, iCount);
        }
        // Popped even with the pictures off, which discards the chunk undecoded.
        if (frmq) frmq->pop();
    }
    // Work left by on_dma: the screen is cleared before the callback hears of the change.
    if (bQueuedClear) {
        if (!limit_gs) Pics().cls(gsd);
        bQueuedClear = false;
    }
    if (bQueuedVStateCB) {
        if (vstate_cb) vstate_cb(video_pb);
        bQueuedVStateCB = false;
    }
    return true;
}

// Reports the last file that set_file accepted; stop does not reset the size, and before any file
// it is 0 by 0.
bool XAVStr::query_dims(int* pHeight, int* pWidth) {
    if (!pHeight || !pWidth) return false;
    *pHeight = vhgt;
    *pWidth = vwid;
    return true;
}

// pbStarted turns true with the first decoded picture, so it lags behind play and stays false for
// a stream without pictures.
bool XAVStr::playing(bool* pbStarted) {
    if (pbStarted) *pbStarted = bActuallyPlaying;
    return valid && !eos;
}

// Keeps a movie with its pictures on running: one update for a call made more than
// kKeepAliveCycles after lasttime.
void XAVStr::OhMyGod() {
    static unsigned int lasttime = 0;
    if (!gs_pXAVStr || !video_pb || !ipudec) return;
    // The low 32 bits of the counter, compared by difference, so the wrap every 14.5 s is harmless.
    const unsigned int uNow = static_cast<unsigned int>(hw::CycleCount());
    // Unsigned subtraction survives the wrap: 0x10 - 0xFFFFFFF0 is 0x20.
    if (uNow - lasttime <= kKeepAliveCycles) return;
    setRenderingGame(false);
    gs_pXAVStr->update();
    // Not to now: after a long gap each following call runs an update until the count catches up.
    lasttime += kKeepAliveCycles;
}

// Takes over while video_pb is false, when update no longer calls display. Streams without a
// decoder draw nothing here.
void XAVStr::UpdateUsingGameRenderer(CGSWrapper* r) {
    if (ipudec && !video_pb && valid && !eos) Pics().updateSubtitles(gsd, r);
}

// Runs as the command handler, and the order of its tests matters. The end flag comes first, so a
// chunk in the same packet is dropped; a change of video state comes before the chunk, so one that
// arrives with the pictures switched on is kept. The clear and the callback are queued only when a
// callback is set.
void XAVStr::on_dma(void* pHeader) {
    const sceSifCmdHdr& h = *static_cast<const sceSifCmdHdr*>(pHeader);
    if (h.opt & EOS_MASK) eos = true;
    if (h.opt & VSCHNG_MASK) {
        const bool bState = (h.opt & VSTATE_MASK) != 0;
        if (bState != video_pb) {
            video_pb = bState && ipudec;
            if (!video_pb) empty_queue();
            if (vstate_cb) {
                bQueuedClear = true;
                bQueuedVStateCB = true;
            }
        }
    }
    // The upper half of opt is a signed count of pictures for the subtitle clock: 0xFFFE there
    // means -2.
    if (h.opt & ULCHNG_MASK) subtitleCallback(static_cast<short>(h.opt >> 16));
    // FrameQueue::push refuses a chunk larger than its blocks (the announced buffer size).
    if ((h.opt & FRAME_MASK) && h.daddr && frmq && !eos && video_pb && frmq->count() < FrameQueue::kNodes)
        frmq->push(hw::ToHost<char>(h.daddr), static_cast<int>(h.dsize), static_cast<int>(h.opt & FRAME_MASK));
}

void XAVStr::subtitleCallback(short n) {
    if (gsd) Pics().frameSkip(gsd, n);
}
